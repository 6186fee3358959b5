// The record model in one include: types, values, records, the database and its orderings.

#pragma once

#include "vorn/Rundel/Record/BindingPlan.h"
#include "vorn/Rundel/Record/Init.h"
#include "vorn/Rundel/Record/Literals.h"
#include "vorn/Rundel/Record/MultiClass.h"
#include "vorn/Rundel/Record/Operators.h"
#include "vorn/Rundel/Record/Orderings.h"
#include "vorn/Rundel/Record/RecTy.h"
#include "vorn/Rundel/Record/Record.h"
#include "vorn/Rundel/Record/RecordKeeper.h"
#include "vorn/Rundel/Record/RecordVal.h"
#include "vorn/Rundel/Record/References.h"
