#pragma once

// The collection run with several requests in flight. The thread that calls
// Run fetches the result pages one after the other, as the one-at-a-time run
// does, and cuts each into its item blocks; a fixed set of worker threads,
// each with an engine of its own (its own matchers and RowBuffer), turns the
// blocks into rows, taking them in page order; the calling thread hands the
// rows to the sink strictly in item order, as each next one is done. What the
// sink receives (rows, cells, order, counts and the end) is what the
// one-at-a-time run gives; only the waiting overlaps.
//
// Blocks after one that does not parse may be worked on before the failure is
// known; their rows are dropped, as the one-at-a-time run never makes them.
// Pause: no worker starts a block or a request while paused. Stop: the
// fetcher abandons the transfers in flight and makes no new ones; the items
// finished before the stop are handed over in order, then the next one, when
// it was begun, as the one-at-a-time run hands over the item in progress, and
// the run ends. Abort: the run ends
// without handing anything more over. The run log (when given) receives what
// the one-at-a-time run logs, items numbered in the same way.

#include "core/collect/CollectionRun.h"
#include "core/collect/RunLog.h"

namespace quellix {

// The whole run with `workers` engines (at least 2); the fetcher must allow
// that many calls at once. See RunCollection.
RunOutcome RunParallelCollection(const CollectionSetup& setup, PageFetcher& fetcher, CollectionSink& sink,
                                 RunControl& control, int workers, RunLog* log = nullptr);

}  // namespace quellix
