/*
 * Finds a private key for an SSH project, trying a local file first and the account's vault
 * second. The local part runs entirely before the first await and falls through to the vault on
 * any failure. Vault answers are accepted only if they open a PEM block and do not contradict the
 * project's server.
 */
#include "core/projetos/credencial_ssh_nuvem.h"

#include "data/store.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace credencial_ssh_nuvem {

namespace {

// The comparison is strict: a file of 65,535 bytes is read, one of 65,536 is not.
constexpr qint64 kMaiorChaveLocal = 65'536;

// A body that is no object, a missing field and a null all read as empty text, which callers treat
// as "not stated".
QString campoComoTexto(const Json& corpo, const char* nome) {
    const Json* v = corpo.is_object() ? json::campo(corpo, nome) : nullptr;
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

// An answer that says which server it is for must name this project's.
bool doMesmoServidor(const Json& corpo, const Projeto& p) {
    // Each field counts only when stated, so an empty object passes. For a project on port 22, a
    // stated "2222" fails. Host names ignore case; user names do not.
    const QString host = campoComoTexto(corpo, "host").trimmed();
    if (!host.isEmpty() && host.compare(p.host.trimmed(), Qt::CaseInsensitive) != 0) return false;
    const QString porta = campoComoTexto(corpo, "porta").trimmed();
    if (!porta.isEmpty() && porta != QString::number(p.porta)) return false;
    const QString usuario = campoComoTexto(corpo, "usuario").trimmed();
    if (!usuario.isEmpty() && usuario != p.usuario.trimmed()) return false;
    return true;
}

} // namespace

// Looks only at the opening marker; the rest of the text is not parsed.
bool abrePem(const QString& texto) {
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    return QStringView(texto).mid(i).startsWith(u"-----BEGIN");
}

QCoro::Task<CredencialSshNuvem> localizarCredencialSshNuvem(Store& store, Buscador buscador, Projeto projeto,
                                                            QString senhaLocal) {
    try {
        QString caminho = projeto.chave.trimmed();
        // The stored path is a fallback for an empty or missing one only. A project path that
        // exists but holds no PEM key leads on to the vault, not to the stored path.
        if (caminho.isEmpty() || !QFileInfo::exists(caminho)) {
            caminho = store.preferenciasCarregadas()
                          ? store.readSshKeyPath(projeto.host, projeto.porta, projeto.usuario).value_or(QString()).trimmed()
                          : QString();
        }
        const QFileInfo info(caminho);
        if (!caminho.isEmpty() && info.isFile() && info.size() < kMaiorChaveLocal) {
            QFile f(caminho);
            if (f.open(QIODevice::ReadOnly)) {
                const QString texto = QString::fromUtf8(f.read(kMaiorChaveLocal)).trimmed();
                if (abrePem(texto)) co_return CredencialSshNuvem{OrigemCredencialSsh::arquivoLocal, texto, senhaLocal};
            }
        }
    } catch (...) {
        // A local file that cannot be read leaves the vault.
    }
    if (!buscador) co_return CredencialSshNuvem{};
    // The identity goes first, so the name is asked only when the identity gave no usable key.
    QStringList ids{projeto.referenciaCofreSsh()};
    if (!ids.contains(projeto.nome) && !projeto.nome.isEmpty()) ids << projeto.nome;
    for (const QString& id : std::as_const(ids)) {
        Json corpo;
        try {
            corpo = co_await buscador(id);
        } catch (...) {
            continue;
        }
        const QString chave = campoComoTexto(corpo, "chave_pem").trimmed();
        if (!abrePem(chave) || !doMesmoServidor(corpo, projeto)) continue;
        // The passphrase comes from the same answer as the key; `senhaLocal` belongs to the local
        // file alone.
        co_return CredencialSshNuvem{OrigemCredencialSsh::cofreDaConta, chave, campoComoTexto(corpo, "senha_chave")};
    }
    co_return CredencialSshNuvem{};
}

} // namespace credencial_ssh_nuvem

bool CredencialSshNuvem::pronta() const {
    return credencial_ssh_nuvem::abrePem(chave);
}
