"""What a screen reader gets of the program: AT-SPI's tree and events, on an accessibility bus
of the suite's own. The suite runs inside a D-Bus session of its own (dbus-run-session) and
in the system's Python, whose binding (python3-pyatspi) this needs."""

import os
import shutil
import subprocess
import tempfile
import unittest

import progress
from desktop import wait_until, watch


class ScreenReader:
    """The accessibility bus of this session and the tree that a screen reader reads."""

    def __init__(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("no D-Bus session: run the suite under dbus-run-session")
        # The bus's socket in a folder of its own: a suite that runs beside never takes it.
        self.folder = tempfile.mkdtemp(prefix="znanimetr-e2e-at-spi-")
        self.bus = watch(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                          env=dict(os.environ, XDG_RUNTIME_DIR=self.folder),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # AT-SPI's binding ends the process at once on a bus that is not there yet.
        wait_until(self.bus_is_up, "the accessibility bus")
        import pyatspi  # the system's Python, after the bus is up
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.gone = GLib.GError
        self.context = GLib.MainContext.default()
        self.events = []
        self.listener = self.heard
        for kind in ("object:property-change:accessible-name", "object:state-changed:focused"):
            pyatspi.Registry.registerEventListener(self.listener, kind)

    def heard(self, event):
        try:
            self.events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except self.gone:  # an object gone by the time its event is read: nothing to tell
            pass

    @staticmethod
    def bus_is_up():
        """Whether the launcher holds its name on the session bus (asked without starting
        one) and tells the accessibility bus's address."""
        def call(*words):
            return progress.run(["dbus-send", "--session", "--print-reply", *words],
                                capture_output=True, text=True).stdout
        owned = call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                     "string:org.a11y.Bus")
        return "boolean true" in owned and "unix:" in call("--dest=org.a11y.Bus", "/org/a11y/bus",
                                                           "org.a11y.Bus.GetAddress")

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self.listener)
        self.bus.terminate()
        progress.wait(self.bus)
        shutil.rmtree(self.folder, True)

    def pump(self):
        """Takes in the events that have come."""
        while self.context.iteration(False):
            pass

    def application(self, pid):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            if application is not None and application.get_process_id() == pid:
                return application
        return None

    def showing(self, root):
        """Every object under `root` that shows, as (role, name, object)."""
        found = []

        def walk(node):
            for i in range(node.childCount):
                # An object may go while it is read (a window closing, a table filled anew):
                # it is passed over, and the next look sees the new state.
                try:
                    child = node.getChildAtIndex(i)
                    if child is None:
                        continue
                    if child.getState().contains(self.pyatspi.STATE_SHOWING):
                        found.append((child.getRoleName(), child.name, child))
                    walk(child)
                except self.gone:
                    continue
        if root is not None:
            walk(root)
        return found

    def names(self, pid, *roles):
        """The names of what the program `pid` shows in these roles."""
        return {name for role, name, _ in self.showing(self.application(pid)) if role in roles}

    def press(self, pid, name):
        """Presses the program's push button `name` as a screen reader's user would."""
        for role, shown, node in self.showing(self.application(pid)):
            if role == "push button" and shown == name:
                node.do_action(0)
                return
        raise AssertionError(f"no button «{name}»")

    def labelled_by(self, accessible):
        """The names of the objects that `accessible` is labelled by."""
        names = []
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names
