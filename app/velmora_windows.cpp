/*
 * Builds the six windows, with the main window as owner of the five dialogs, then wires them:
 * Form2b gets Form4a and an eye search parented to the main window, Form3 gets a shell opener, and
 * Form1 gets the dialog list.
 */
#include "app/velmora_windows.h"

#include "app/plugin_eye_search.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"
#include "platform/ui/shell_open.h"
#include "vision/eye_finder_plugin.h"

VelmoraWindows CreateVelmoraWindows(const TForm1Setup& setup) {
    VelmoraWindows w;
    w.Form1 = std::make_unique<TForm1>(setup);
    w.Form2a = new TForm2a(w.Form1.get());
    w.Form2b = new TForm2b(w.Form1.get(), *w.Form1);
    w.Form3 = new TForm3(w.Form1.get());
    w.Form4a = new TForm4a(w.Form1.get());
    w.Form4b = new TForm4b(w.Form1.get());
    w.Form2b->SetInfoBox(w.Form4a);
    w.Form2b->SetEyeSearch(
        MakePluginEyeSearch(w.Form1.get(), PluginFileFor(AppDir, velmora::vision::kEyeFinderPluginName)));
    // With no opener in the setup, the default shell opener is used.
    w.Form3->SetShellOpener(setup.Shell ? setup.Shell : &DefaultShellOpener());
    w.Form1->SetDialogs({w.Form2a, w.Form2b, w.Form3, w.Form4a, w.Form4b});
    return w;
}
