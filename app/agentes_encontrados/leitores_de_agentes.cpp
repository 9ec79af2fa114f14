/*
 * Turns relative paths into folder listings and file texts for two kinds of root, a folder on this
 * computer and one reached over SFTP; refusals are thrown as short codes. Both readers run the
 * permission gate and the root check before touching the target, and `ler` puts the name
 * allow-list ahead of even that. The local reader then hands the disk work to nucleo::executar,
 * where links are looked for and a fence is opened on the root; the SSH reader makes its checks as
 * awaited requests on the channel. Bytes from either side end in `textoDoArquivo`, so both follow
 * the same content rules.
 */
#include "agentes_encontrados/leitores_de_agentes.h"

#include "agentes_encontrados/agente_encontrado.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/ssh/canal_sftp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

// The task's value within the readers' time limit, else a time-out.
template <typename T> QCoro::Task<T> noPrazo(QCoro::Task<T> tarefa) {
    // The limit covers one awaited task, not a whole operation. Listing "/a/b" over SSH awaits
    // four in turn (the attributes of "/a" and of "/a/b", those of the target again, then the
    // listing), so it may take up to about 16 s with 4 s for each.
    std::optional<T> valor = co_await espera_com_prazo::comPrazo(std::move(tarefa), leitores::kPrazoMs);
    if (!valor) throw ErroDePrazo(u"leitura_de_agentes"_s);
    co_return std::move(*valor);
}

// Every ancestor of `alvo` and `alvo` itself looked at without following links, from "/": a
// link refuses; the first missing component ends the walk (nothing below it exists either).
void semLinksAte(const QString& alvo) {
    // For "/srv/app/x" this looks at "/srv", "/srv/app" and "/srv/app/x" in turn. It has to be
    // lstat: stat would describe what a link points to, and the link would go unnoticed.
    QString atual;
    for (const QString& parte : alvo.split(u'/', Qt::SkipEmptyParts)) {
        atual += u'/' + parte;
        struct stat st {};
        if (::lstat(QFile::encodeName(atual).constData(), &st) != 0) return;
        if (S_ISLNK(st.st_mode)) recusar("link");
    }
}

// The fence on the root, none when the root is not there (nothing to list or read).
std::optional<nucleo::Cerca> cercaEm(const QString& raiz) {
    try {
        return nucleo::Cerca(raiz);
    } catch (const nucleo::ForaDaCerca& e) {
        // Only an unavailable root becomes none. Another refusal goes on to the caller, who would
        // otherwise take it for an empty folder.
        if (e.codigo() == nucleo::MotivoDaRecusa::raizIndisponivel) return std::nullopt;
        throw;
    }
}

// A folder listed through the fence, links and other kinds left out; more than the limit
// fails the listing.
QList<EntradaDeAgente> listarNaCerca(const QString& raiz, const QString& alvo) {
    semLinksAte(alvo);
    std::optional<nucleo::Cerca> cerca = cercaEm(raiz);
    if (!cerca) return {};
    const QString relativo = nucleo::Cerca::relativo(cerca->raiz(), alvo);
    const std::optional<struct stat> entrada = cerca->entrada(relativo);
    if (!entrada || !S_ISDIR(entrada->st_mode)) return {};
    nucleo::Descritor fd = cerca->abrirPasta(relativo);
    DIR* pasta = ::fdopendir(fd.fd());
    if (!pasta) throw nucleo::FalhaDeLeitura(alvo, errno);
    // From here the DIR owns the descriptor and closedir closes it, so `fd` must let go or it
    // would be closed twice. The release waits for the null check because a failed fdopendir
    // leaves the descriptor with `fd`.
    fd.liberar();
    QList<EntradaDeAgente> saida;
    // The DIR is a raw handle, so a refusal thrown inside the loop has to close it before going
    // on.
    try {
        while (dirent* d = ::readdir(pasta)) {
            const QByteArray nome(d->d_name);
            if (nome == "." || nome == "..") continue;
            struct stat st {};
            // Asked relative to the open folder, not by path, so a rename of the folder meanwhile
            // does not matter. A link is described as itself and falls out at the kind test below;
            // an entry that has vanished is skipped.
            if (::fstatat(::dirfd(pasta), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            // Tested before the append: 300 kept entries pass and the 301st refuses. Entries
            // skipped above do not count.
            if (saida.size() >= leitores::kMaximoDeEntradas) recusar("limite_pasta");
            saida.append({QFile::decodeName(nome), S_ISDIR(st.st_mode)});
        }
    } catch (...) {
        ::closedir(pasta);
        throw;
    }
    ::closedir(pasta);
    return saida;
}

// The file's text through the fence; none when no regular file is there.
std::optional<QString> lerNaCerca(const QString& raiz, const QString& alvo) {
    semLinksAte(alvo);
    std::optional<nucleo::Cerca> cerca = cercaEm(raiz);
    if (!cerca) return std::nullopt;
    const QString relativo = nucleo::Cerca::relativo(cerca->raiz(), alvo);
    const std::optional<struct stat> entrada = cerca->entrada(relativo);
    if (!entrada || !S_ISREG(entrada->st_mode)) return std::nullopt;
    // A file of exactly 65,536 bytes passes. The read below carries the same ceiling because the
    // file can grow after this look; that case is refused as "conteudo", not "limite_arquivo".
    if (entrada->st_size > leitores::kMaximoDoArquivo) recusar("limite_arquivo");
    QByteArray bytes;
    try {
        bytes = cerca->ler(relativo, leitores::kMaximoDoArquivo);
    } catch (const nucleo::LeituraExcedida&) {
        recusar("conteudo");
    }
    return leitores::textoDoArquivo(bytes);
}

} // namespace

namespace leitores {

bool arquivoDeAgentePermitido(const QString& caminhoRelativo) {
    QString caminho = caminhoRelativo;
    caminho.replace(u'\\', u'/');
    // Cleaning resolves inner "..", so "a/../AGENTS.md" becomes "AGENTS.md"; a ".." still there
    // afterwards climbs above the start and is refused below.
    caminho = QDir::cleanPath(caminho);
    const QStringList partes = caminho.split(u'/');
    // Refusals come before the allow-list: "secrets/AGENTS.md" is turned down although its last
    // name is a listed one. ".env" must be a whole segment, while "secret" counts anywhere in one,
    // in either case.
    for (const QString& p : partes)
        if (p == u".." || p == u".env" || p.contains(u"secret"_s, Qt::CaseInsensitive)) return false;
    const QString ultimo = partes.last();
    static const QStringList nomes{u"AGENTS.md"_s, u"CLAUDE.md"_s,
                                   u"GEMINI.md"_s, u"claude_desktop_config.json"_s,
                                   u".mcp.json"_s, u".claude.json"_s};
    // Exact and case-sensitive, at whatever depth: "docs/AGENTS.md" passes, "agents.md" does not.
    if (nomes.contains(ultimo)) return true;
    const QString junto = partes.join(u'/');
    for (const QString& fim : {u".github/copilot-instructions.md"_s, u".codex/config.toml"_s,
                               u".cursor/mcp.json"_s, u".vscode/mcp.json"_s})
        if (junto.endsWith(fim)) return true;
    // The folder may sit anywhere above the file, so ".claude/agents/dev/x.md" passes as well.
    if (ultimo.endsWith(u".md"_s) && junto.contains(u".claude/agents/"_s)) return true;
    if (ultimo == u"SKILL.md" &&
        (junto.contains(u".claude/skills/"_s) || junto.contains(u".codex/skills/"_s)))
        return true;
    if ((ultimo.endsWith(u".md"_s) || ultimo.endsWith(u".mdc"_s)) && junto.contains(u".cursor/rules/"_s))
        return true;
    return false;
}

// An unset callback raises no objection. The readers call this before handing work to
// nucleo::executar, which keeps the gate's questions on the caller's thread.
void _permissao(const PortaoDosLeitores& portao) {
    if ((portao.arquivosNegados && portao.arquivosNegados()) ||
        (portao.naCercaDaSinapse && portao.naCercaDaSinapse()))
        recusar("permissao");
}

QString textoDoArquivo(const QByteArray& bytes) {
    if (bytes.size() > kMaximoDoArquivo || bytes.contains('\0')) recusar("conteudo");
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a wait for
    // more input. ConvertInitialBom keeps a leading byte order mark in the text.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    // Asked only after the assignment above, since `decode` converts lazily and the error is not
    // known before.
    if (utf8.hasError()) throw std::runtime_error("FormatException: utf8");
    return texto;
}

QList<AgenteEncontrado> servicosEncontrados(const QString& saida, const QString& identidade) {
    // The whole line must fit: "docker codex-1" passes, "docker my codex" fails on its second
    // space, and a line ending in a carriage return fails too.
    static const QRegularExpression linhaValida(uR"(\A(?:systemd|docker) [A-Za-z0-9_.@-]{1,100}\z)"_s);
    static const QRegularExpression ferramenta(u"agent|claude|codex|gemini|lumora"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    QList<AgenteEncontrado> saidaFinal;
    const QStringList linhas = saida.split(u'\n');
    // The cap of 200 counts lines looked at, not agents found, so blank or foreign lines use it up
    // as well.
    for (qsizetype i = 0; i < linhas.size() && i < 200; ++i) {
        const QString& linha = linhas[i];
        if (!linhaValida.match(linha).hasMatch() || !ferramenta.match(linha).hasMatch()) continue;
        AgenteEncontrado a;
        a.id = descoberta::idDeAgente(identidade, linha);
        a.nome = linha;
        a.origem = u"VPS"_s;
        a.referencia = true;
        saidaFinal << a;
    }
    return saidaFinal;
}

} // namespace leitores

// ---- This computer

LeitorLocalDeAgentes::LeitorLocalDeAgentes(QString raiz, PortaoDosLeitores portao)
    : _raiz(std::move(raiz)), _portao(std::move(portao)) {}

// Cleaned before it is compared: with root "/srv/app", "../x" becomes "/srv/x" and is refused,
// while an empty path gives the root itself. This works on the text of the path alone; links are
// looked for later, by `semLinksAte`.
QString LeitorLocalDeAgentes::_caminho(const QString& caminhoRelativo) const {
    leitores::_permissao(_portao);
    const QString raiz = QDir::cleanPath(QFileInfo(_raiz).absoluteFilePath());
    const QString alvo = QDir::cleanPath(raiz + u'/' + QDir::fromNativeSeparators(caminhoRelativo));
    if (!nucleo::Cerca::sob(raiz, alvo)) recusar("escopo");
    if (_portao.dentroDaCerca && !_portao.dentroDaCerca(alvo)) recusar("escopo");
    return alvo;
}

QCoro::Task<QList<EntradaDeAgente>> LeitorLocalDeAgentes::listar(QString caminhoRelativo) {
    const QString alvo = _caminho(caminhoRelativo);
    const QString raiz = QDir::cleanPath(QFileInfo(_raiz).absoluteFilePath());
    // The job captures copies of both paths and not `this`, so it does not depend on the reader
    // staying alive after a time-out.
    co_return co_await noPrazo(
        nucleo::executar([raiz, alvo](nucleo::Andamento&) { return listarNaCerca(raiz, alvo); }));
}

QCoro::Task<std::optional<QString>> LeitorLocalDeAgentes::ler(QString caminhoRelativo) {
    if (!leitores::arquivoDeAgentePermitido(caminhoRelativo)) recusar("arquivo");
    const QString alvo = _caminho(caminhoRelativo);
    const QString raiz = QDir::cleanPath(QFileInfo(_raiz).absoluteFilePath());
    co_return co_await noPrazo(
        nucleo::executar([raiz, alvo](nucleo::Andamento&) { return lerNaCerca(raiz, alvo); }));
}

// ---- An SSH host

LeitorSshDeAgentes::LeitorSshDeAgentes(std::shared_ptr<canal_sftp::CanalAberto> canal, QString raiz,
                                       PortaoDosLeitores portao)
    : _canal(std::move(canal)), _raiz(std::move(raiz)), _portao(std::move(portao)) {}

QCoro::Task<QString> LeitorSshDeAgentes::_caminho(QString caminhoRelativo) {
    leitores::_permissao(_portao);
    const QString raiz = QDir::cleanPath(_raiz);
    const QString alvo = QDir::cleanPath(raiz + u'/' + caminhoRelativo);
    // A relative root is refused, as there is no known folder on the host to resolve it from.
    if (!raiz.startsWith(u'/') || !nucleo::Cerca::sob(raiz, alvo)) recusar("escopo");
    QString atual;
    // The walk starts at "/", so links above the root refuse as well. Each component costs one
    // request: three for "/srv/app/AGENTS.md".
    for (const QString& parte : alvo.split(u'/', Qt::SkipEmptyParts)) {
        atual += u'/' + parte;
        const std::optional<canal_sftp::AtributosRemotos> at =
            co_await noPrazo(canal_sftp::atributos(_canal->cliente, atual));
        if (!at) break;
        if (at->link) recusar("link");
    }
    co_return alvo;
}

QCoro::Task<QList<EntradaDeAgente>> LeitorSshDeAgentes::listar(QString caminhoRelativo) {
    const QString alvo = co_await _caminho(caminhoRelativo);
    const std::optional<canal_sftp::AtributosRemotos> at =
        co_await noPrazo(canal_sftp::atributos(_canal->cliente, alvo));
    if (!at) co_return {};
    const QList<canal_sftp::ItemRemoto> itens = co_await noPrazo(canal_sftp::listar(_canal->cliente, alvo));
    // The host's count holds "." and ".." too: 302 names are 300 entries.
    if (itens.size() > leitores::kMaximoDeEntradas) recusar("limite_pasta");
    QList<EntradaDeAgente> saida;
    for (const canal_sftp::ItemRemoto& item : itens) {
        // Without a mode the entry's kind cannot be told, so it is left out.
        if (!item.modo || item.link) continue;
        // Keeps the file type bits: 0100644 gives 0100000, a regular file. Sockets, devices and
        // the like match neither branch and are dropped.
        const quint32 tipo = *item.modo & 0170000u;
        if (tipo == 0040000u)
            saida.append({item.nome, true});
        else if (tipo == 0100000u)
            saida.append({item.nome, false});
    }
    co_return saida;
}

QCoro::Task<std::optional<QString>> LeitorSshDeAgentes::ler(QString caminhoRelativo) {
    if (!leitores::arquivoDeAgentePermitido(caminhoRelativo)) recusar("arquivo");
    const QString alvo = co_await _caminho(caminhoRelativo);
    const std::optional<canal_sftp::AtributosRemotos> at =
        co_await noPrazo(canal_sftp::atributos(_canal->cliente, alvo));
    if (!at || !at->arquivo || at->link) co_return std::nullopt;
    if (at->tamanho > leitores::kMaximoDoArquivo) recusar("limite_arquivo");
    // The kind is looked at again right before the open (a FIFO swapped in is never opened)
    // and the real path before and after the read must stay the path checked above.
    const canal_sftp::ArquivoDaFoto foto =
        co_await noPrazo(canal_sftp::lerArquivoDaFoto(_canal->cliente, alvo, leitores::kMaximoDoArquivo + 1));
    if (!foto.regular) co_return std::nullopt;
    // An empty real path after the read is accepted, but the one before it must match.
    if (foto.realAntes != alvo || (!foto.realDepois.isEmpty() && foto.realDepois != alvo)) recusar("link");
    // The read above asks for one byte over the ceiling, so a file that grew since the size check
    // shows up as too long and is refused, not cut short and taken as whole.
    co_return leitores::textoDoArquivo(foto.bytes);
}
