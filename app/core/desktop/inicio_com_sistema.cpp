/*
 * Switches launch at login by writing or deleting a desktop entry in the user's autostart folder.
 * definir changes the file first, then the state in memory, then the stored setting, and signals
 * last. carregar derives the state from the file and does not consult the stored setting.
 */
#include "core/desktop/inicio_com_sistema.h"

#include "core/base/erros.h"
#include "data/store.h"
#include "plataforma/plataforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <unistd.h>

bool InicioComSistema::suportado() const {
    const QString p = plataforma::nome();
    return p == u"windows" || p == u"macos" || p == u"linux";
}

QString InicioComSistema::home() {
    QString h = qEnvironmentVariable("HOME");
    if (h.isEmpty()) h = qEnvironmentVariable("USERPROFILE");
    return h;
}

QString InicioComSistema::arquivo() const {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and the home's
    // folder is used.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = home() + u"/.config";
    return config + u"/autostart/" + QLatin1String(rotulo) + u".desktop";
}

QString InicioComSistema::executavel() const {
    return _executavel.isEmpty() ? QCoreApplication::applicationFilePath() : _executavel;
}

// Two layers of escaping are applied in turn. For /opt/a$b% the first gives "/opt/a\$b%%" with its
// quotes, and the second doubles the backslash: "/opt/a\\$b%%".
QString InicioComSistema::argumentoExecParaTeste(const QString& argumento) {
    // Inside double quotes the desktop-entry Exec key takes "&", "'", spaces and the
    // other reserved characters literally; only ", `, $ and \ need a backslash, and a
    // field code's "%" is doubled.
    QString dentro;
    for (const QChar c : argumento) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') dentro += u'\\';
        if (c == u'%') dentro += u'%';
        dentro += c;
    }
    QString valor = u'"' + dentro + u'"';
    // Then the escapes of every string value of a desktop entry.
    valor.replace(u'\\', QStringLiteral("\\\\"));
    // These replacements follow the doubling of backslashes; done earlier, the backslash they
    // insert would be doubled too and the line break would read back as a backslash and an "n".
    valor.replace(u'\n', QStringLiteral("\\n"));
    valor.replace(u'\t', QStringLiteral("\\t"));
    valor.replace(u'\r', QStringLiteral("\\r"));
    return valor;
}

QByteArray InicioComSistema::_conteudo(const QString& executavel) {
    const QString texto = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Version=1.0\n"
                          u"Name=Chat Lumora IA\n"
                          u"Exec=" +
                          argumentoExecParaTeste(executavel) +
                          u" --segundo-plano\n"
                          u"Terminal=false\n"
                          u"X-GNOME-Autostart-enabled=true\n";
    return texto.toUtf8();
}

QCoro::Task<> InicioComSistema::carregar() {
    if (!suportado()) co_return;
    // Presence alone decides: the entry's content is not read, so one edited by hand still counts
    // as on.
    _ativo = QFileInfo::exists(arquivo());
    Q_EMIT mudou();
}

QCoro::Task<> InicioComSistema::definir(bool ligar) {
    if (!suportado()) co_return;
    const QString caminho = arquivo();
    if (ligar) {
        if (home().isEmpty()) throw ErroDeEstado(QStringLiteral("autostart_home_missing"));
        if (!QDir().mkpath(QFileInfo(caminho).absolutePath()))
            throw std::runtime_error("FileSystemException: pasta de início automático não criada");
        QFile f(caminho);
        const QByteArray conteudo = _conteudo(executavel());
        // A short write counts as a failure. flush must precede fsync, since bytes still in
        // QFile's own buffer are unknown to the kernel and would not be synced.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size() ||
            !f.flush() || ::fsync(f.handle()) != 0)
            throw std::runtime_error("FileSystemException: " + f.errorString().toStdString());
    } else if (QFileInfo::exists(caminho) && !QFile::remove(caminho)) {
        // Reached when an existing entry could not be deleted; switching off with no entry present
        // goes on as a success.
        throw std::runtime_error("FileSystemException: início automático não removido");
    }
    // Reached once the file operation has succeeded, so a failure above leaves the previous state
    // and sends no signal. The result of storing the setting is ignored, because carregar goes by
    // the entry.
    _ativo = ligar;
    [[maybe_unused]] const bool gravou =
        co_await _anfitriao.store().preferencias().gravar(QStringLiteral("sinapse-iniciar-sistema"), ligar);
    Q_EMIT mudou();
}

namespace inicio_com_sistema {

// Returned by reference so that the code that sets the hook and the code that runs it share one
// object. It is empty until set, so test it before calling.
std::function<QCoro::Task<>()>& aoCriarPrimeiraSinapse() {
    static std::function<QCoro::Task<>()> gancho;
    return gancho;
}

} // namespace inicio_com_sistema
