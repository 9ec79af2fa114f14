/*
 * Keeps, per conversation, the files open as viewer tabs and which of them is active, and writes
 * the temporary copies some tabs point at. A missing or blank conversation id leads, through
 * chaveParaTeste, to one shared list. A change ends in mudou, emitted once the list is already
 * updated, so a listener can read it back at once. The copies hang on that signal: guardar
 * connects to it, and an emission deletes the copies whose path no tab holds. A path from guardar
 * therefore has to reach definir before the store changes for another reason.
 */
#include "ui/arquivos/visualizadores_de_arquivo.h"

#include "core/documentos/documentos.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

namespace {
constexpr int maximoDeAbas = 12;
} // namespace

QString ArquivoVisualizavel::identidade() const {
    // Only the blank test trims here: an explicit identity comes back with its spaces, so " a" and
    // "a" make two tabs, while paths are compared trimmed.
    if (!identidadeExplicita.trimmed().isEmpty()) return identidadeExplicita;
    if (!caminhoLocal.trimmed().isEmpty()) return caminhoLocal.trimmed();
    return nome;
}

bool arquivoPodeSerVisualizado(const QString& nome) {
    static const QSet<QString> extensoes{
        u"jpg"_qs,  u"jpeg"_qs, u"png"_qs,   u"webp"_qs, u"gif"_qs,      u"pdf"_qs,        u"docx"_qs,
        u"xlsx"_qs, u"pptx"_qs, u"txt"_qs,   u"md"_qs,   u"markdown"_qs, u"csv"_qs,        u"tsv"_qs,
        u"json"_qs, u"xml"_qs,  u"yaml"_qs,  u"yml"_qs,  u"toml"_qs,     u"ini"_qs,        u"log"_qs,
        u"rtf"_qs,  u"html"_qs, u"htm"_qs,   u"css"_qs,  u"js"_qs,       u"mjs"_qs,        u"cjs"_qs,
        u"jsx"_qs,  u"ts"_qs,   u"tsx"_qs,   u"dart"_qs, u"py"_qs,       u"sql"_qs,        u"scss"_qs,
        u"less"_qs, u"php"_qs,  u"java"_qs,  u"c"_qs,    u"h"_qs,        u"cpp"_qs,        u"cc"_qs,
        u"cxx"_qs,  u"hpp"_qs,  u"go"_qs,    u"rs"_qs,   u"rb"_qs,       u"sh"_qs,         u"bash"_qs,
        u"zsh"_qs,  u"ps1"_qs,  u"kt"_qs,    u"kts"_qs,  u"swift"_qs,    u"cs"_qs,         u"lua"_qs,
        u"pl"_qs,   u"r"_qs,    u"scala"_qs, u"vue"_qs,  u"gradle"_qs,   u"properties"_qs, u"patch"_qs,
        u"diff"_qs};
    // Judged by the name alone, without opening the file; lower-casing lets "FOTO.JPG" match
    // "jpg".
    return extensoes.contains(Documentos::extensaoDe(nome).toLower());
}

QString VisualizadoresDeArquivo::chaveParaTeste(const std::optional<QString>& conversaId) {
    const QString chave = conversaId ? conversaId->trimmed() : QString();
    return chave.isEmpty() ? u"_avulsa"_qs : chave;
}

void VisualizadoresDeArquivo::definir(const ArquivoVisualizavel& arquivo,
                                      const std::optional<QString>& conversaId) {
    Abas& abas = _porConversa[chaveParaTeste(conversaId)];
    const QString identidade = arquivo.identidade();
    for (int i = 0; i < abas.arquivos.size(); ++i)
        if (abas.arquivos.at(i).identidade() == identidade) {
            abas.arquivos[i] = arquivo;
            abas.ativa = i;
            Q_EMIT mudou();
            return;
        }
    abas.arquivos.append(arquivo);
    // The new file is last, so dropping from the front never drops it: a 13th tab removes the
    // first, leaving 12 with the active index at 11.
    while (abas.arquivos.size() > kMaximoDeAbas)
        abas.arquivos.removeFirst();
    abas.ativa = int(abas.arquivos.size()) - 1;
    Q_EMIT mudou();
}

QList<ArquivoVisualizavel> VisualizadoresDeArquivo::abas(const std::optional<QString>& conversaId) const {
    return _porConversa.value(chaveParaTeste(conversaId)).arquivos;
}

int VisualizadoresDeArquivo::indiceAtivo(const std::optional<QString>& conversaId) const {
    const auto it = _porConversa.constFind(chaveParaTeste(conversaId));
    if (it == _porConversa.cend() || it->arquivos.isEmpty()) return -1;
    // Holds the stored index to the list: -1 would read as 0, and 5 with three tabs as 2.
    return std::clamp(std::max(it->ativa, 0), 0, int(it->arquivos.size()) - 1);
}

std::optional<ArquivoVisualizavel>
VisualizadoresDeArquivo::de(const std::optional<QString>& conversaId) const {
    const int i = indiceAtivo(conversaId);
    if (i < 0) return std::nullopt;
    return _porConversa.value(chaveParaTeste(conversaId)).arquivos.at(i);
}

void VisualizadoresDeArquivo::fechar(const std::optional<QString>& conversaId, int indice) {
    const QString chave = chaveParaTeste(conversaId);
    auto it = _porConversa.find(chave);
    if (it == _porConversa.end() || indice < 0 || indice >= it->arquivos.size()) return;
    // Read before the removal, while the index still fits the list. The finished key can be passed
    // as an id because chaveParaTeste maps it to itself.
    const int ativa = indiceAtivo(chave);
    it->arquivos.removeAt(indice);
    if (it->arquivos.isEmpty()) {
        _porConversa.erase(it);
    } else if (indice < ativa) {
        // With tabs A, B, C and B active (1), closing A gives 0, which is still B; closing C takes
        // neither branch and leaves 1.
        it->ativa = ativa - 1;
    } else if (indice == ativa) {
        // The next tab slides into the closed one's place: closing B at 1 of three gives min(1,
        // 1), now C; closing C at 2 gives min(2, 1), so B.
        it->ativa = std::min(indice, int(it->arquivos.size()) - 1);
    }
    Q_EMIT mudou();
}

void VisualizadoresDeArquivo::descartar(const QString& conversaId) {
    // A blank id has to stop here: its key would be "_avulsa", and the tabs tied to no
    // conversation would be discarded.
    if (conversaId.trimmed().isEmpty() || !_porConversa.remove(chaveParaTeste(conversaId))) return;
    Q_EMIT mudou();
}

void VisualizadoresDeArquivo::focar(const std::optional<QString>& conversaId, int indice) {
    auto it = _porConversa.find(chaveParaTeste(conversaId));
    if (it == _porConversa.end() || indice < 0 || indice >= it->arquivos.size() || it->ativa == indice)
        return;
    it->ativa = indice;
    Q_EMIT mudou();
}

QSet<QString> VisualizadoresDeArquivo::caminhosLocais() const {
    QSet<QString> r;
    for (const Abas& abas : _porConversa)
        for (const ArquivoVisualizavel& a : abas.arquivos)
            if (!a.caminhoLocal.isEmpty()) r.insert(a.caminhoLocal);
    return r;
}

namespace copias_do_visualizador {

namespace {

struct CopiasPrivadas {
    std::unique_ptr<QTemporaryDir> pasta;
    QStringList arquivos;
    // Clears itself when the store is destroyed, so a later store is connected even if it lands on
    // the same address.
    QPointer<VisualizadoresDeArquivo> vigiado;
};

CopiasPrivadas& copias() {
    static CopiasPrivadas c;
    return c;
}

// Copies no viewer tab names any more are removed.
void limparCopias(const VisualizadoresDeArquivo& abas) {
    CopiasPrivadas& c = copias();
    const QSet<QString> usados = abas.caminhosLocais();
    c.arquivos.removeIf([&usados](const QString& caminho) {
        if (usados.contains(caminho)) return false;
        QFile::remove(caminho);
        return true;
    });
    // Nothing of the person's files stays in the temporary folder while no tab needs it.
    if (c.arquivos.isEmpty()) c.pasta.reset();
}

} // namespace

QString pasta() {
    return copias().pasta ? copias().pasta->path() : QString();
}

std::optional<QString> guardar(const QByteArray& bytes, const QString& extensao, VisualizadoresDeArquivo& abas) {
    CopiasPrivadas& c = copias();
    if (!c.pasta) {
        // QTemporaryDir makes the folder with mode 0700; it goes with the program.
        c.pasta =
            std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("lumora-copias-XXXXXX")));
        if (!c.pasta->isValid()) {
            c.pasta.reset();
            return std::nullopt;
        }
        QFile::setPermissions(c.pasta->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The store of tabs the copies follow (made again when tests start afresh).
    if (c.vigiado != &abas) {
        c.vigiado = &abas;
        QObject::connect(&abas, &VisualizadoresDeArquivo::mudou, &abas, [vigiado = &abas] { limparCopias(*vigiado); });
    }
    // QTemporaryFile creates its file with mode 0600.
    QTemporaryFile copia(QDir(c.pasta->path()).filePath(QStringLiteral("arquivo-XXXXXX.") + extensao));
    // Without this the file would vanish when copia goes out of scope at the return.
    copia.setAutoRemove(false);
    // Flushing here brings out a write error, such as a full disk, while the half-written file can
    // still be removed.
    if (!copia.open() || copia.write(bytes) != bytes.size() || !copia.flush()) {
        copia.remove();
        return std::nullopt;
    }
    c.arquivos << copia.fileName();
    return copia.fileName();
}

} // namespace copias_do_visualizador
