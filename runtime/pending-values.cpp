// pending-values.cpp: building the module group behind a pending value.
#include "runtime/pending-values.h"

#include <algorithm>
#include <vector>

#include "runtime/contexts.h"
#include "runtime/series.h"
#include "runtime/services.h"

namespace qel {

namespace {

// The few contexts that may hold pending values (their nodes outlive the boot that noted them).
std::vector<NodeId> pending_contexts;

}  // namespace

bool build_pending_group(uint32_t group) { return services().build_library_group(group); }

void note_pending_context(NodeId context) {
  if (std::find(pending_contexts.begin(), pending_contexts.end(), context) == pending_contexts.end())
    pending_contexts.push_back(context);
}

void forget_pending_contexts() { pending_contexts.clear(); }

void settle_context(NodeId context) {
  if (pending_contexts.empty() || std::find(pending_contexts.begin(), pending_contexts.end(), context) == pending_contexts.end())
    return;
  // Each build may add words and move the values: the slot is read again every time.
  for (uint32_t slot = 0; slot < context_length(context); ++slot)
    build_pending(series_buffer(context_cell(context).w2)->head_cell()[slot]);
}

}  // namespace qel
