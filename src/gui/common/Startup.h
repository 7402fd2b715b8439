#pragma once

// What the desktop program settles before its windows exist: the browser
// engine's environment, where its files are, and the host settings
// (config.ini section "Hosts", then "--host KIND=VALUE" and "--all-hosts
// VALUE" from the command line).

#include <QLocale>

#include <memory>
#include <string>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/fetch/HttpFetcher.h"
#include "core/fetch/PageFetcher.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Hosts.h"
#include "core/text/ProfileFile.h"

namespace quellix {

// Must run before QApplication is created. Qt WebEngine refuses to start its
// browser processes as root unless Chromium's sandbox is switched off, so
// "--no-sandbox" is added to QTWEBENGINE_CHROMIUM_FLAGS when the program runs
// as root, and only then. Also asks for the shared OpenGL contexts that the
// browser views need.
void PrepareBrowserEnvironment();

// After QApplication exists: the style and font of every window.
void ApplyProgramLook();

// After QApplication exists: Qt's own texts (file dialogs, message-box
// buttons, edit menus) in Simplified Chinese, the program's language, and
// Chinese dates and calendars (the default QLocale), whatever the system's
// locale. False when Qt's translation could not be loaded (its texts stay
// English; the dates are Chinese all the same).
bool InstallQtTranslations();

struct StartupOptions {
  AppPaths paths;
  Hosts hosts;
  HttpFetcherOptions network;  // config.ini section "Network"
  // Without config.ini: the open platform's API is the source and the
  // first-start guide opens (off: the defaults of a 2.1 config.ini, the page
  // source and no guide, as the window tests start).
  bool firstStartGuide = true;
};

// Reads the hosts and the network settings from paths.configFile and applies the host arguments of
// args (the command line without the program name and without Qt's own
// arguments). Arguments that are not host arguments are left alone (the
// browser engine reads its own). False with *error (UTF-8) on a bad host
// argument.
bool ReadStartupOptions(const AppPaths& paths, std::vector<std::string> args, StartupOptions* options,
                        std::string* error);
// The same with config.ini already read.
bool ReadStartupOptions(const AppPaths& paths, const ProfileFile& settings, std::vector<std::string> args,
                        StartupOptions* options, std::string* error);

// The HTTP client with its stop flags and the pause state of the affiliate
// run. Shared by the run controller and a running worker, so that a worker
// that outlives the windows at close time still finds it.
struct FetchContext {
  StopFlags flags;  // the stop flag, and the abort flag set when the program closes
  RunControl control{flags};
  std::unique_ptr<PageFetcher> fetcher;
};

// Once per process, on the window thread before any fetcher exists
// (curl_global_init). MakeFetchContext calls it too.
void InitialiseNetwork();

std::shared_ptr<FetchContext> MakeFetchContext(const HttpFetcherOptions& options = {});

}  // namespace quellix
