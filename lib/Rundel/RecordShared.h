// What building records and binding their arguments share.

#pragma once

namespace vorn {

class Record;
class RecordVal;
class StringInit;

/// The name of the field that every record has.
const StringInit* getNameFieldName();

/// Stops the program: a field's value no longer has its type once references were resolved,
/// against `RV` if it is given.
[[noreturn]] void reportInvalidValue(const Record& R, const RecordVal& Field, const RecordVal* RV);

} // namespace vorn
