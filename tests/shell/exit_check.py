#!/usr/bin/env python3
"""Ending DocForge with an unsaved sale, on the real program as an operator drives it through
Qt's VNC screen: Работа → Ввод данных, the seance chosen in the tree by a click and the keyboard, Билеты → Добавить → 1 билет,
then Файл → Выход. The question about unsaved sales is answered "Нет" (Escape): DocForge goes
on. Билеты → Сохранить stores the sale, and Файл → Выход then ends DocForge with status 0.
Started again with one more sale, "Да" (Enter) ends it with status 0 without that sale.

Arguments: the program folder, the database template, a work folder. Exit status 77 (skipped)
without isql-fb, which puts the seance into the database."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vncdrive import DocForge, Vnc, click_path, free_port, program_folder  # noqa: E402

bin_dir, template, work = (os.path.abspath(a) for a in sys.argv[1:4])
isql = shutil.which("isql-fb")
if not isql:
    print("isql-fb is not installed")
    sys.exit(77)

KEY_RIGHT, KEY_DOWN, KEY_ESCAPE, KEY_RETURN = 0xff53, 0xff54, 0xff1b, 0xff0d


def sql(db, text):
    r = subprocess.run([isql, "-q", "-user", "SYSDBA", db], input=text, capture_output=True,
                       text=True, encoding="utf-8")
    if r.returncode != 0 or "Statement failed" in r.stdout + r.stderr:
        raise RuntimeError("isql-fb: " + r.stdout + r.stderr)
    return r.stdout


def stored_sales(db):
    out = sql(db, "set list on; select count(*) as N from SELE_TICKETS;")
    return int(out.split("N")[-1].split()[0])


folder = os.path.join(work, "exit")
program_folder(bin_dir, template, folder)
db = os.path.join(folder, "ZORVENA.FDB")
with open(os.path.join(folder, "DocForge.ini"), "wb") as f:
    f.write(b"[Database]\r\nUser=sysdba\r\nPassword=plumbcorn\r\n")
sql(db, "set names UTF8;"
        "insert into ORG (ORGID, OGRN, ORG_NAME, ADDRESS, EMAIL, COD_ORG, PSW, ORG_TYPE) values "
        "(2, '1027700000002', 'Октябрь', 'ул. Ленина, 1', 'okt@x.ru', 37, 'pw', 'k');"
        "insert into ROOMS (ROOMID, ORG_ID, ROOM_NAME, LINEX, LINEY) values (10, 2, 'Зал 1', 10, 12);"
        "insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME, UD_NUMBER) values "
        "(100, 10, '2026-03-07 18:00:00', 'Фильм', '121000111');"
        "insert into TICKETTYPES (TYPEID, TYPENAME, PRICE, DISCOUNT) values (1, 'Взрослый', 250, 0);"
        "commit;")


def add_unsaved_sale(app, vnc):
    """Работа → Ввод данных, the seance, Билеты → Добавить → 1 билет."""
    click_path(app, vnc, ["Работа", "Ввод данных"])
    app.item("Билеты")  # the input window is in front: its menus are merged in
    # A click on Октябрь, the tree's first node (below the menu bar's first item, where the
    # input window places it); then open it, down to its room, open, down to the day, open,
    # down to the seance.
    x, y = app.items["Файл"]
    vnc.click(x + 49, y + 87)
    for key in (KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_RIGHT, KEY_DOWN):
        vnc.key(key)
    app.settle(0.5)
    click_path(app, vnc, ["Билеты", "Добавить ...", "1 билет"])
    if app.settle(0.5):
        raise RuntimeError("adding the ticket brought up a box")


def ended(app, why):
    try:
        rc = app.p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise RuntimeError("DocForge did not end " + why)
    print("exit: DocForge ended with status %d" % rc, flush=True)
    return rc


def at_exit_question(answer):
    """Starts DocForge, adds an unsaved sale, chooses Файл → Выход and hands the question to
    `answer(app, vnc)`, which tells whether what followed was right."""
    port = free_port()
    app = DocForge(folder, port, "exit")
    try:
        app.wait_for("idle")
        vnc = Vnc(port)
        add_unsaved_sale(app, vnc)
        click_path(app, vnc, ["Файл", "Выход"])
        app.wait_for("box ВНИМАНИЕ!!!")
        return answer(app, vnc)
    except RuntimeError as e:
        print("exit: %s" % e)
        return False
    finally:
        app.end()


def ends_with_one_sale(app, why):
    rc = ended(app, why)
    sales = stored_sales(db)
    print("exit: sales stored: %d" % sales)
    return rc == 0 and sales == 1


def answer_no(app, vnc):
    """"Нет": DocForge goes on, the sale is saved, and Выход then ends it without a question."""
    vnc.key(KEY_ESCAPE)
    if app.settle(1.0) or app.p.poll() is not None:
        raise RuntimeError("DocForge did not go on after \"Нет\"")
    print("exit: DocForge goes on after \"Нет\"", flush=True)
    click_path(app, vnc, ["Билеты", "Сохранить"])
    if app.settle(0.5):
        raise RuntimeError("saving brought up a box")
    click_path(app, vnc, ["Файл", "Выход"])
    return ends_with_one_sale(app, "on Выход with the sale saved")


def answer_yes(app, vnc):
    """"Да", the box's default: DocForge ends, and the new sale is not stored."""
    vnc.key(KEY_RETURN)
    return ends_with_one_sale(app, "after \"Да\"")


ok = at_exit_question(answer_no)
ok = at_exit_question(answer_yes) and ok
sys.exit(0 if ok else 1)
