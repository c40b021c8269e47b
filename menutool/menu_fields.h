// The fields of class menu lines and teacher menu entries, and the output
// lines menutool writes for them.
//
// Lines are bytes as they stand in the file (at most 255, see menu_lines.h).
// A program line or entry starts with a byte above 80h; its second byte is
// "!" or "#" (class menu program line) or ":" (teacher menu entry). Fields
// are written as they stand; words are looked for on an upper-cased copy
// (ASCII letters only), so they are found in any case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t description_max = 38;
inline constexpr std::size_t program_id_max = 8;
inline constexpr std::size_t menu_path_max = 28;

// Type codes of the typed program listing.
inline constexpr char type_hash_line = 'N';
inline constexpr char type_velmox = '1';
inline constexpr char type_qx70 = '2';
inline constexpr char type_kernel = 'O';

// A program line of a class menu file as the listing writes it. Empty
// fields are written as blanks.
struct program_entry {
    std::string id;          // at most 8 bytes
    std::string description; // at most 38 bytes
    char type = 0;           // typed form only: one of the type codes
};

// A teacher menu entry.
struct teacher_entry {
    std::string description; // at most 38 bytes
    std::string path;        // at most 28 bytes
};

// The type code of a line in the typed form: "N" for a "#" line whatever it
// holds; for a "!" line "1" with "VELMOX", else "2" with "QX70", else "O"
// with "KERNEL"; nullopt for any other line, which the typed form leaves out.
std::optional<char> program_type(std::string_view line);

// The description: the bytes from position 2 up to the first "^" of the
// line (the rest of the line when it has none), cut to 38.
std::string menu_description(std::string_view line);

// The fields of a class menu line, nullopt when it is not a program line of
// the listing. Plain form: the id follows the last "^" of the line when a
// ":" comes right after it and the "^" is not one of the last three bytes.
// Typed form, type "N": the id follows the last ":" of the line. Types "1",
// "2" and "O": the id is the word that ends just before the first ".BKM"
// (starting after the last blank before it, or at the line's start) without
// its first two characters, upper-cased. Ids are cut to 8.
std::optional<program_entry> program_line_fields(std::string_view line, bool typed);

// The fields of a teacher menu entry, nullopt when the line is not one. The
// path is the bytes after the first ":" at or after position 2 (a ":" in the
// description counts) up to the next "^" or the line's end, cut to 28.
std::optional<teacher_entry> teacher_entry_fields(std::string_view line);

// "ID: " + id filled to 9 + "DESC: " + description filled to 38, then in the
// typed form " TYPE: " + type code, then CR LF: 59 bytes, typed 67.
std::string program_output_line(const program_entry& entry, bool typed);

// "DESC:" + description filled to 39 + "PATH:" + path filled to 28 + CR LF:
// 79 bytes.
std::string teacher_output_line(const teacher_entry& entry);
