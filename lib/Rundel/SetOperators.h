// The operators that every evaluator of set expressions starts with.

#pragma once

namespace vorn {

class SetTheory;

void addStandardOperators(SetTheory& ST);

} // namespace vorn
