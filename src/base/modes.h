// The program's modes as values: what is being learned, whose sentence is
// analysed, and what the phrases have told of the person. None is stored in
// a file, so none keeps the texts it once was.
#pragma once

namespace vorna {

// What the phrases being learned are (IDIAL): typed in a conversation, read
// from another copy's archive, or read from a text file.
enum class DialogueMode { kConversation, kBaseImport, kTextImport };

// Whose sentence is analysed (IOTV): the person's (typed or imported) or
// VORNA's own answer.
enum class Direction { kIncoming, kOutgoing };

// The person's gender as the phrases have told it (POLCHEL).
enum class Gender { kUnknown, kMale, kFemale };

}  // namespace vorna
