#include "core/text/MessageLanguage.h"

#include <atomic>

#include "core/text/Gbk.h"

namespace quellix {
namespace {

std::atomic<MessageLanguage> language{MessageLanguage::Chinese};

}  // namespace

void SetMessageLanguage(MessageLanguage chosen) {
  language.store(chosen);
}

MessageLanguage CurrentMessageLanguage() {
  return language.load();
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
