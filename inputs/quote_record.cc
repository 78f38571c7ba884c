#include "inputs/quote_record.h"

namespace dictumix {

Text ExtractField(const Text&, const Text&, int) { return Text(); }

}  // namespace dictumix
