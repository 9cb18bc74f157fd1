#pragma once
// The preview's eye search as the program runs it: the eye-finder plugin
// (where PluginFileFor finds it), opened on the search thread when a photo
// is first about to be chosen.
// Without the plugin (or without the cascades it needs) nothing is ever
// proposed and the preview works as before.
#include <QObject>
#include <string>

class TEyeSearch;

// The search is a child of `parent` and ends with it.
TEyeSearch* MakePluginEyeSearch(QObject* parent, const std::string& pluginFile);
