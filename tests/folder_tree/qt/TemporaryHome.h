#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <string>

// Points HOME at a folder for as long as it lives, with XDG_CONFIG_HOME unset, so that the
// desktop's settings folder is that folder's ".config" and never the real one.
class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& folder)
        : m_Home(qgetenv("HOME")),
          m_ConfigHome(qgetenv("XDG_CONFIG_HOME")),
          m_HadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("HOME", QByteArray::fromStdString(folder));
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~TemporaryHome() {
        qputenv("HOME", m_Home);
        if (m_HadConfigHome) qputenv("XDG_CONFIG_HOME", m_ConfigHome);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    QByteArray m_Home;
    QByteArray m_ConfigHome;
    bool m_HadConfigHome;
};
