#!/usr/bin/env python3
"""Writes the demo file server under demo/server/: volumes SYS, DATA and
ARCHIVE, teacher T1's classes, a COURSES directory on each volume and the
teacher menu file of user SMITH. Run it again after changing the tables
below; the files are committed, so run-demo does not need it."""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
SERVER = HERE / "server"

FIRST = ["Anna", "Ben", "Carla", "David", "Elena", "Frank", "Gina", "Hugo", "Ines", "Jonas",
         "Karla", "Leon", "Maya", "Noah", "Olga", "Paul", "Rosa", "Sam", "Tina", "Umar"]
LAST = ["Smith", "Jones", "Miller", "Brown", "Garcia", "Wilson", "Moore", "Taylor", "Clark",
        "Lewis", "Young", "Walker", "Hall", "Allen", "King"]

PROGRAMS = [
    ("Word Processing", "W:\\APPS\\WP51\\WP.EXE", "WP51"),
    ("Spreadsheet Basics", "W:\\APPS\\QPRO\\Q.EXE", "QPRO4"),
    ("Typing Tutor", "W:\\APPS\\TYPE\\TT.EXE", "TYPE2"),
    ("Reading Lab", "KERNEL R:\\KVX\\RDLAB01.BKM", "RDLAB01"),
    ("Fractions Drill", "VELMOX R:\\KVX\\MAFRAC3.BKM", "MAFRAC3"),
    ("Periodic Table Quiz", "QX70 R:\\KVX\\SCPERT1.BKM", "SCPERT1"),
    ("Map Skills", "W:\\APPS\\MAPS\\MAPS.EXE", "MAPS"),
    ("Vocabulary Builder", "KERNEL R:\\KVX\\ENVOC02.BKM", "ENVOC02"),
]

# (directory, description, students, programs: indexes into PROGRAMS or None
# for a class without a menu file). The descriptions mix letter case so the
# list shows that the sort ignores it.
CLASSES = [
    ("KVX101", "algebra I - period 2", 24, [4, 1, 6]),
    ("KVX102", "Art History", 18, [6]),
    ("KVX103", "biology - period 5", 27, [5, 3, 2]),
    ("KVX104", "Chemistry", 21, [5]),
    ("KVX105", "computer literacy", 30, [0, 1, 2]),
    ("kvx106", "Drama Club (no students yet)", 0, [0]),
    ("KVX107", "earth science", 25, [5, 6]),
    ("KVX108", "English 10 - Keyboarding Lab (60 students)", 60, [2, 0, 7]),
    ("KVX109", "French I", 19, [7]),
    ("KVX110", "Geometry - no menu file", 22, None),
    ("Kvx111", "music theory", 12, [7, 3]),
    ("KVX112", "World History", 26, [6, 3, 0, 7]),
]


def student_record(name, user_id, home):
    record = bytearray(b" " * 70)
    record[0:len(name)] = name.encode("ascii")
    record[26:26 + len(user_id)] = user_id.encode("ascii")
    record[37:37 + len(home)] = home.encode("ascii")
    record[68:70] = b"\r\n"
    return bytes(record)


def students(class_number, count):
    rows = []
    for i in range(count):
        first = FIRST[(i + class_number) % len(FIRST)]
        last = LAST[(i // 20 * 4 + i + class_number) % len(LAST)]
        user_id = f"{first[0]}{last[:6]}{i + 1:02d}".upper()
        rows.append(student_record(f"{last}, {first}", user_id, "SYS:USERS\\" + user_id))
    return b"".join(rows)


def menu(program_indexes):
    lines = [b"; class menu - lines with '!' or '#' in the second column are programs\r\n"]
    for n in program_indexes:
        title, command, program_id = PROGRAMS[n]
        kind = b"#" if n == 0 else b"!"
        lines.append(b"\x81" + kind + f"{title}^{command}^%V%G^:{program_id}".encode("ascii") + b"\r\n")
    lines.append(b"\x81 Logout^EXIT^\r\n")
    return b"".join(lines)


def main():
    if SERVER.exists():
        shutil.rmtree(SERVER)
    teacher = SERVER / "sys" / "CLASSES" / "T1"
    for number, (name, description, count, programs) in enumerate(CLASSES, start=1):
        folder = teacher / name
        folder.mkdir(parents=True)
        (folder / f"{name}.ITM").write_bytes(f"1^{description}^\r\n".encode("ascii"))
        if count:
            (folder / f"{name}.use").write_bytes(students(number, count))
        if programs is not None:
            (folder / "S.MNU").write_bytes(menu(programs))
    for volume in ("sys", "data", "archive"):
        courses = SERVER / volume / "COURSES"
        courses.mkdir(parents=True)
        (courses / "README.TXT").write_bytes(
            f"Course files of volume {volume.upper()}.\r\n".encode("ascii"))
    menus = SERVER / "sys" / "TEACHERS" / "MENUS"
    menus.mkdir(parents=True)
    (menus / "SMITH___.__#").write_bytes(
        b"; menu of teacher SMITH\r\n"
        b"\x81:Class Browser^:F:\\PUBLIC\\ROSTVIEW.EXE T1^\r\n"
        b"\x81:Grade Book^:F:\\APPS\\GRADES\\GB.EXE^\r\n"
        b"\x81:Course Drives^:F:\\PUBLIC\\CRSMAP.EXE^\r\n")


if __name__ == "__main__":
    main()
