/*
 * Finds installed browsers by looking for their known commands in the folders of PATH. The search
 * takes the environment and the executable test as arguments, so it touches no system state
 * itself. The detecting function supplies the real environment and a test on the file system.
 */
#include "core/documentos/navegadores_instalados.h"

#include <QFileInfo>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace navegadores_instalados {

namespace {

struct Linha {
    const char16_t* id;
    const char16_t* nome;
    QList<const char16_t*> comandos;
};

// Row order is the order of the results, and command order within a row is the order of
// preference. A row without commands never gives a result.
const QList<Linha>& tabela() {
    static const QList<Linha> t = {
        {u"chrome", u"Google Chrome", {u"google-chrome", u"google-chrome-stable"}},
        {u"edge", u"Microsoft Edge", {u"microsoft-edge", u"microsoft-edge-stable"}},
        {u"firefox", u"Mozilla Firefox", {u"firefox"}},
        {u"brave", u"Brave", {u"brave-browser", u"brave"}},
        {u"chromium", u"Chromium", {u"chromium", u"chromium-browser"}},
        {u"opera", u"Opera", {u"opera"}},
        {u"vivaldi", u"Vivaldi", {u"vivaldi", u"vivaldi-stable"}},
        {u"safari", u"Safari", {}},
    };
    return t;
}

} // namespace

QList<NavegadorInstalado> navegadoresNoDesktop(const QMap<QString, QString>& ambiente,
                                               const std::function<bool(const QString&)>& ehExecutavel) {
    // Empty entries are dropped; kept, one would produce a candidate such as "/firefox" at the
    // root.
    const QStringList pastas = ambiente.value(u"PATH"_s).split(u':', Qt::SkipEmptyParts);
    QList<NavegadorInstalado> achados;
    for (const Linha& l : tabela()) {
        QString achado;
        // Commands are the outer loop, so a preferred name wins even from a later folder: with
        // PATH "/a:/b", "/b/google-chrome" is chosen over "/a/google-chrome-stable".
        for (const char16_t* comando : l.comandos) {
            for (const QString& pasta : pastas) {
                const QString candidato = pasta + u'/' + QString::fromUtf16(comando);
                if (ehExecutavel(candidato)) {
                    achado = candidato;
                    break;
                }
            }
            // The inner break leaves only the folder loop; this one stops the remaining commands,
            // so each browser appears once.
            if (!achado.isEmpty()) break;
        }
        if (!achado.isEmpty()) achados << NavegadorInstalado{QString::fromUtf16(l.id), QString::fromUtf16(l.nome), achado};
    }
    return achados;
}

QList<NavegadorInstalado> detectarNavegadoresDesktop() {
    QMap<QString, QString> ambiente;
    const QProcessEnvironment sistema = QProcessEnvironment::systemEnvironment();
    for (const QString& chave : sistema.keys()) ambiente.insert(chave, sistema.value(chave));
    return navegadoresNoDesktop(ambiente, [](const QString& caminho) {
        const QFileInfo info(caminho);
        // A folder can carry execute bits too, hence the file test; one bit of the three is
        // enough.
        return info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    });
}

} // namespace navegadores_instalados
