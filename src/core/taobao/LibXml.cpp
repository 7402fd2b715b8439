/*
 * Runs xmlInitParser once per process; concurrent first callers wait for it.
 */
#include "core/taobao/LibXml.h"

#include <libxml/parser.h>

#include <mutex>

namespace quellix::libxml {

void EnsureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace quellix::libxml
