/*
 * Shows a modal GTK dialog where the user edits the start-up settings before any window exists,
 * and returns whether to run. A SettingsDialogModel built from the settings and the display modes
 * of SDL display 0 holds the state and rules. Each GTK signal handler forwards its widget's new
 * value to the model, then copies back into dependent widgets whatever the model now reports. The
 * settings are written only through model.apply after Run. Cancel or closing the dialog leaves
 * them untouched and returns false.
 */
#include "application/SettingsDialog.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <cmath>

#include "core/Logger.h"

namespace ember {

namespace {

// Source tag passed to the Logger with every message from this file.
const char* kSource = "src/application/SettingsDialog";

// Widgets the handlers update, with the model they edit.
struct DialogView {
    SettingsDialogModel* model = nullptr;
    GtkWidget* alwaysOnTop = nullptr;
    GtkWidget* multisamplingValue = nullptr;
    GtkWidget* anisotropyValue = nullptr;
    // Set while syncAlwaysOnTop changes the check box. Setting the box emits "toggled", and this
    // flag makes onAlwaysOnTopToggled ignore that echo instead of writing it back into the model.
    bool updating = false;
};

// The combo index goes straight to the model, which relies on the entries having been appended in
// model.resolutions() order. GTK reports -1 when nothing is selected, and that is passed on
// unchanged.
void onResolutionChanged(GtkComboBox* combo, gpointer data) {
    auto* view = static_cast<DialogView*>(data);
    view->model->selectResolution(gtk_combo_box_get_active(combo));
}

// Shows the model's always-on-top value and enablement; the updating flag brackets the set_active
// call because that call fires the toggle handler.
void syncAlwaysOnTop(DialogView* view) {
    view->updating = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view->alwaysOnTop), view->model->alwaysOnTop());
    gtk_widget_set_sensitive(view->alwaysOnTop, view->model->alwaysOnTopEnabled());
    view->updating = false;
}

// Full screen can change whether always-on-top applies, so the dependent box is refreshed after
// each toggle.
void onFullscreenToggled(GtkToggleButton* box, gpointer data) {
    auto* view = static_cast<DialogView*>(data);
    view->model->setFullscreen(gtk_toggle_button_get_active(box));
    syncAlwaysOnTop(view);
}

// After the model takes the click, the box is resynced so that it shows what the model holds
// rather than what was clicked.
void onAlwaysOnTopToggled(GtkToggleButton* box, gpointer data) {
    auto* view = static_cast<DialogView*>(data);
    if (view->updating) return;
    view->model->setAlwaysOnTop(gtk_toggle_button_get_active(box));
    syncAlwaysOnTop(view);
}

void onVerticalSyncToggled(GtkToggleButton* box, gpointer data) {
    static_cast<DialogView*>(data)->model->setVerticalSync(gtk_toggle_button_get_active(box));
}

// Rounds the slider's double to the nearest position, for example 2.6 becomes 3, so a drag between
// marks still yields a whole index.
int sliderPosition(GtkRange* range) {
    return static_cast<int>(std::lround(gtk_range_get_value(range)));
}

// The label text comes from the model for the new position, not from the slider's raw number.
void onMultisamplingMoved(GtkRange* range, gpointer data) {
    auto* view = static_cast<DialogView*>(data);
    view->model->setMultisamplingPosition(sliderPosition(range));
    gtk_label_set_text(GTK_LABEL(view->multisamplingValue), view->model->multisamplingLabel().c_str());
}

void onAnisotropyMoved(GtkRange* range, gpointer data) {
    auto* view = static_cast<DialogView*>(data);
    view->model->setAnisotropyPosition(sliderPosition(range));
    gtk_label_set_text(GTK_LABEL(view->anisotropyValue), view->model->anisotropyLabel().c_str());
}

// Right-aligned so the captions line up against the widgets in the next column.
GtkWidget* rowLabel(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    return label;
}

// Aligned to the start so the box does not stretch across the two columns it spans.
GtkWidget* checkBox(const char* name, bool active, bool enabled) {
    GtkWidget* box = gtk_check_button_new();
    gtk_widget_set_name(box, name);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), active);
    gtk_widget_set_sensitive(box, enabled);
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    return box;
}

// Integer positions 0..sliderMaximum in steps of 1, with a mark at each position. The slider draws
// no value of its own because the separate value label shows the model's text.
GtkWidget* slider(const char* name, bool enabled) {
    GtkWidget* scale =
        gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, SettingsDialogModel::sliderMaximum, 1);
    gtk_widget_set_name(scale, name);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_range_set_round_digits(GTK_RANGE(scale), 0);
    gtk_range_set_increments(GTK_RANGE(scale), 1, 1);
    for (int p = 0; p <= SettingsDialogModel::sliderMaximum; ++p)
        gtk_scale_add_mark(GTK_SCALE(scale), p, GTK_POS_BOTTOM, nullptr);
    gtk_range_set_value(GTK_RANGE(scale), 0);
    gtk_widget_set_sensitive(scale, enabled);
    gtk_widget_set_hexpand(scale, TRUE);
    gtk_widget_set_size_request(scale, 120, -1);
    return scale;
}

// Three characters wide so the column keeps its width as the text changes.
GtkWidget* valueLabel(const char* name, const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_widget_set_name(label, name);
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    gtk_label_set_width_chars(GTK_LABEL(label), 3);
    // Shown greyed like the read-only value it is.
    gtk_widget_set_sensitive(label, FALSE);
    return label;
}

// Loads the image at exactly pictureWidth x pictureHeight, aspect not kept. The image widget holds
// its own reference, so the pixbuf is released here. On failure it logs the GError message, or the
// path when there is none, and puts an empty area of the same size in the frame, so the layout
// does not change.
GtkWidget* picture(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), SettingsDialog::pictureWidth,
                                                          SettingsDialog::pictureHeight, FALSE, &error);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_widget_set_name(frame, "picture");
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_widget_set_valign(frame, GTK_ALIGN_START);
    if (pixbuf) {
        gtk_container_add(GTK_CONTAINER(frame), gtk_image_new_from_pixbuf(pixbuf));
        g_object_unref(pixbuf);
    } else {
        Logger::instance().writeLocated(kSource, "SettingsDialog::show", __LINE__,
                                        "No dialog picture: " + std::string(error ? error->message : path));
        if (error) g_error_free(error);
        GtkWidget* empty = gtk_drawing_area_new();
        gtk_widget_set_size_request(empty, SettingsDialog::pictureWidth, SettingsDialog::pictureHeight);
        gtk_container_add(GTK_CONTAINER(frame), empty);
    }
    return frame;
}

// Lets GTK finish unmapping and destroying the dialog before the caller
// creates its own window.
void drainEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

// Initialises SDL video only when it was not already running and quits it only in that case, so a
// caller's SDL state is left as it was. Returns an empty list when video cannot start. Modes keep
// SDL's order. A negative count from SDL runs no iterations, and the first failing query ends the
// list early.
std::vector<DisplayMode> SettingsDialog::primaryDisplayModes() {
    std::vector<DisplayMode> modes;
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Logger::instance().writeLocated(kSource, "SettingsDialog::primaryDisplayModes", __LINE__,
                                        std::string("SDL video unavailable: ") + SDL_GetError());
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) break;
        DisplayMode mode;
        mode.width = m.w;
        mode.height = m.h;
        mode.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
        mode.bytesPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(m.format));
        mode.refreshRate = m.refresh_rate;
        modes.push_back(mode);
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return modes;
}

// Without a display GTK cannot start; returning true lets the program run with the settings it
// passed in.
bool SettingsDialog::show(ApplicationSettings& settings, const std::string& picturePath) {
    if (!gtk_init_check(nullptr, nullptr)) {
        Logger::instance().writeLocated(
            kSource, "SettingsDialog::show", __LINE__,
            "No display for the settings dialog; starting with the pre-filled settings");
        return true;
    }

    SettingsDialogModel model(settings, primaryDisplayModes());
    DialogView view;
    view.model = &model;

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), model.title().c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 6);

    // Run carries GTK_RESPONSE_OK and is the default response, so pressing Enter runs.
    GtkWidget* run = gtk_dialog_add_button(GTK_DIALOG(dialog), "Run", GTK_RESPONSE_OK);
    GtkWidget* cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_widget_set_name(run, "run");
    gtk_style_context_add_class(gtk_widget_get_style_context(run), GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_widget_set_name(cancel, "cancel");
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_widget_set_valign(grid, GTK_ALIGN_START);

    GtkWidget* resolution = gtk_combo_box_text_new();
    gtk_widget_set_name(resolution, "resolution");
    for (const SettingsDialogModel::Resolution& r : model.resolutions())
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(resolution),
                                       SettingsDialogModel::resolutionLabel(r).c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(resolution), model.selectedResolution());
    // With no display modes listed, the combo has nothing to offer and is greyed out.
    gtk_widget_set_sensitive(resolution, !model.resolutions().empty());

    GtkWidget* fullscreen = checkBox("fullscreen", model.fullscreen(), true);
    view.alwaysOnTop = checkBox("always-on-top", model.alwaysOnTop(), model.alwaysOnTopEnabled());
    GtkWidget* verticalSync = checkBox("vertical-sync", model.verticalSync(), true);
    GtkWidget* multisampling = slider("multisampling", model.multisamplingEnabled());
    GtkWidget* anisotropy = slider("anisotropy", model.anisotropyEnabled());
    view.multisamplingValue = valueLabel("multisampling-value", model.multisamplingLabel());
    view.anisotropyValue = valueLabel("anisotropy-value", model.anisotropyLabel());

    gtk_grid_attach(GTK_GRID(grid), rowLabel("Resolution:"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), resolution, 1, 0, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), rowLabel("Fullscreen:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fullscreen, 1, 1, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), rowLabel("Always on top:"), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), view.alwaysOnTop, 1, 2, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), rowLabel("Vertical sync:"), 0, 3, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), verticalSync, 1, 3, 2, 1);
    GtkWidget* multisamplingLabel = rowLabel("Multisampling:");
    GtkWidget* anisotropyLabel = rowLabel("Anisotropic:");
    // The caption is greyed out together with its slider whenever the model disables that option.
    gtk_widget_set_sensitive(multisamplingLabel, model.multisamplingEnabled());
    gtk_widget_set_sensitive(anisotropyLabel, model.anisotropyEnabled());
    gtk_grid_attach(GTK_GRID(grid), multisamplingLabel, 0, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), multisampling, 1, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), view.multisamplingValue, 2, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), anisotropyLabel, 0, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), anisotropy, 1, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), view.anisotropyValue, 2, 5, 1, 1);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 6);
    gtk_box_pack_start(GTK_BOX(row), picture(picturePath), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), grid, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

    // Handlers are connected only after every widget holds its initial value, so building the
    // dialog never calls into the model. They get the address of the stack-held view, which stays
    // valid because gtk_dialog_run blocks and the dialog is destroyed before show returns.
    g_signal_connect(resolution, "changed", G_CALLBACK(onResolutionChanged), &view);
    g_signal_connect(fullscreen, "toggled", G_CALLBACK(onFullscreenToggled), &view);
    g_signal_connect(view.alwaysOnTop, "toggled", G_CALLBACK(onAlwaysOnTopToggled), &view);
    g_signal_connect(verticalSync, "toggled", G_CALLBACK(onVerticalSyncToggled), &view);
    g_signal_connect(multisampling, "value-changed", G_CALLBACK(onMultisamplingMoved), &view);
    g_signal_connect(anisotropy, "value-changed", G_CALLBACK(onAnisotropyMoved), &view);

    // Focus goes to Run so the keyboard starts on it.
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(run);
    // Held across the run: the dialog may be destroyed from outside while it runs.
    g_object_ref(dialog);
    // Blocks in a nested main loop until a response. Closing the window gives a non-OK response,
    // which counts as cancel.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Destroy first, then drop the extra reference taken above; the drain then lets the unmap and
    // destroy actually reach the screen.
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    drainEvents();

    // Only Run writes the edited values back; every other response leaves settings as they came
    // in.
    if (response != GTK_RESPONSE_OK) return false;
    model.apply(settings);
    return true;
}

}  // namespace ember
