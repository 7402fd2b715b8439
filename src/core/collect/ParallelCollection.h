#pragma once

// The collection run with several requests in flight, all on the thread
// that calls it. That thread fetches the result pages one after the other,
// as the one-at-a-time run does, and cuts each into its item blocks; a fixed
// set of engines (each with its own matchers and RowBuffer) turns the blocks
// into rows, taking them in page order. An engine's steps are coroutines: a
// step that asks for a page waits while the other engines go on, and the
// requests of all of them are in flight together in one FetchQueue. The rows
// go to the sink strictly in item order, as each next one is done. What the
// sink receives (rows, cells, order, counts and the end) is what the
// one-at-a-time run gives; only the waiting overlaps.
//
// Blocks after one that does not parse may be worked on before the failure is
// known; their rows are dropped, as the one-at-a-time run never makes them.
// Pause: no block is begun and no request starts while paused; the requests
// in flight end, then the run holds. Stop: the transfers in flight are
// abandoned and no new ones made; the items finished before the stop are
// handed over in order, then the next one, when it was begun, as the
// one-at-a-time run hands over the item in progress, and the run ends. Abort:
// the run ends without handing anything more over. The run log (when given)
// receives what the one-at-a-time run logs, items numbered in the same way.

#include "core/collect/CollectionRun.h"
#include "core/collect/RunLog.h"
#include "core/collect/ShopPageCache.h"

namespace quellix {

// The whole run with `workers` engines (at least 2); their requests go
// through one queue of the fetcher behind `pages` (PageFetcher::MakeQueue).
// See RunCollection.
RunOutcome RunParallelCollection(const CollectionSetup& setup, ShopPageCache& pages, CollectionSink& sink,
                                 RunControl& control, int workers, RunLog* log = nullptr);

}  // namespace quellix
