// Turns a RegisterTuples definition into register records. Only the register bank uses this.

#pragma once

#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"

#include <memory>
#include <vector>

namespace vorn {

/// Expands a `RegisterTuples` definition to one new register record for each position in its lists
/// of parts. The records are in no database; they go to `Owner`, which must outlive their use.
class TupleExpander : public SetTheory::Expander {
public:
  explicit TupleExpander(std::vector<std::unique_ptr<Record>>& Owner) : Owner(Owner) {}

  void expand(SetTheory& ST, const Record* Def, SetTheory::RecSet& Elts) override;

private:
  std::vector<std::unique_ptr<Record>>& Owner;
};

} // namespace vorn
