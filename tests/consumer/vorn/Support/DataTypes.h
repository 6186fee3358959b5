// The integer types.

#pragma once

#include <cstddef>
#include <cstdint>
