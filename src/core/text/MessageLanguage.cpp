/*
 * Picks the Chinese or the English wording of a text. A program-wide setting applies unless a
 * scope object overrides it on its own thread, and the language is looked up anew at each call.
 */
#include "core/text/MessageLanguage.h"

#include <atomic>

#include "core/text/Gbk.h"

namespace quellix {
namespace {

std::atomic<MessageLanguage> language{MessageLanguage::Chinese};
// The language of this thread's MessageLanguageScope, or -1 without one.
thread_local int scoped = -1;

}  // namespace

void SetMessageLanguage(MessageLanguage chosen) {
  language.store(chosen);
}

MessageLanguage CurrentMessageLanguage() {
  // Chinese is 0, so the test must include 0, or a Chinese scope would lose to an English setting.
  return scoped >= 0 ? static_cast<MessageLanguage>(scoped) : language.load();
}

MessageLanguageScope::MessageLanguageScope(MessageLanguage chosen) : previous_(scoped) {
  scoped = static_cast<int>(chosen);
}

MessageLanguageScope::~MessageLanguageScope() {
  // Restoring the outer value instead of -1 lets scopes nest.
  scoped = previous_;
}

std::string_view Wording(std::string_view chinese, std::string_view english) {
  return CurrentMessageLanguage() == MessageLanguage::English ? english : chinese;
}

const char* Wording(const char* chinese, const char* english) {
  return CurrentMessageLanguage() == MessageLanguage::English ? english : chinese;
}

std::string Gbk(std::string_view chinese, std::string_view english) {
  return GbkFromUtf8(Wording(chinese, english));
}

}  // namespace quellix
