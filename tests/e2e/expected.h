// What korvelan is expected to show and write: its console text, with the
// line ends of its platform, and the golden files of tests/e2e/golden.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness/files.h"
#include "harness/program.h"

namespace e2e {

// The console text as korvelan writes `text` on its platform: on Windows the
// C run-time writes every line end of standard output as CR LF.
inline std::string as_console(const std::string& text) {
    return harness::windows_program ? harness::replaced(text, "\n", "\r\n") : text;
}

inline const std::string banner =
    "\n\n\n\n" + std::string(67, '_') + "\n\n[ KORVELAN V1.0 ]\n" +
    "This program creates a POVRAY raytracer data file of a twisted object.\n" +
    "See KORVELAN.doc for more details.\n" + std::string(67, '_') + "\n";

inline const char* const prompts[] = {
    "Vrillet filename? [twist.pov]: ",
    "Union name? [Macaroni]: ",
    "Quadric name? [Part]: ",
    "Length of vrillet? [20.0]: ",
    "Number of pieces for vrillet? [50]: ",
    "Number of many twists? [1.0]: ",
};

inline std::string prompts_up_to(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prompts[i];
    }
    return text;
}

inline std::string creating(const std::string& file_name) {
    return "\n\nCreating POV data file " + file_name + "...\n";
}

inline std::string success_console(const std::string& file_name) {
    return as_console(banner + prompts_up_to(6) + creating(file_name) + "\nPOV data file " +
                      file_name + " created.\n");
}

inline std::string error_report(const std::string& message) {
    return "\n\nERROR! \a\n" + message + "\n- Exiting program\n[Press Any Key]\n";
}

// The golden file `name`.pov, written by tests/e2e/make_golden.py.
inline std::string golden(const std::string& name) {
    const harness::fs::path path = harness::fs::path(KORVELAN_GOLDEN_DIR) / (name + ".pov");
    const std::string text = harness::read_file(path);
    if (text.empty()) {
        ADD_FAILURE() << "no golden file " << path;
    }
    return text;
}

}  // namespace e2e
