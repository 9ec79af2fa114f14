/*
 * Keeps the state files had before a turn changed them, in an owner-only vault on disk, and puts
 * that state back on request. `guardarAntes` copies the old bytes into the vault and returns the
 * updated turn record, `guardarDepois` or `guardarAusenciaDepois` then notes the digest the turn
 * left, and `restaurarEm` undoes a file only while it still has that digest. The writing goes
 * through `aplicarTrocas`, which checks all files first and rolls back what it began if a step
 * fails. File access comes in as the callbacks of `AcessoAosArquivos`, and `validarContexto` is
 * repeated around suspensions because permission can change meanwhile.
 */
#include "core/checkpoints/checkpoint.h"

#include "core/nucleo/cerca.h"
#include "core/projetos/projeto.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"

#include "plataforma/pastas.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {
QString sha256(const QByteArray& bytes) {
    return cifra::sha256Hex(bytes);
}
void guardarNoCofre(const QString& referencia, const QString& chave, const QByteArray& bytes,
                    const QString& digest);
QString pastaDoCheckpoint(const QString& id);
QString referenciaDe(const QString& id, const QString& caminho);
QString referenciaAntiga(const QString& id, const QString& digest);
void limparAntigos(const QString& raiz, const QString& atual);
void marcarTipo(const QString& pasta, const QString& id);
void marcarConversa(const QString& pasta, const QString& conversa);
void pastaProtegida(const QString& pasta, bool criar);
void protegerEntrada(const QString& caminho, bool pasta);
char tipoSemSeguir(const QString& caminho);

// Tries the project's own error types first, since they carry a ready message. For a format error
// the first 17 characters are cut without being compared, so its `what()` has to begin with that
// prefix.
QString mensagemDe(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    if (const auto* argumento = dynamic_cast<const ErroDeArgumento*>(&e)) return argumento->mensagem();
    if (dynamic_cast<const json::ErroDeFormato*>(&e))
        return QString::fromUtf8(e.what()).remove(0, int(qstrlen("FormatException: ")));
    return QString::fromUtf8(e.what());
}

[[noreturn]] void modosInvalidos() {
    throw json::ErroDeFormato("invalid_checkpoint_modes");
}
} // namespace

LeituraDoCheckpointExcedida::LeituraDoCheckpointExcedida()
    : _texto(idioma::t(u"O arquivo excede o limite de 8 MiB do checkpoint."_qs).toUtf8()) {}

// An empty digest means that no after-state was noted, so an entry with only its before-state
// counts as unchanged. A mode counts only when both sides are known: equal digests with 0644
// before and 0755 after are still a change.
bool ArquivoDoCheckpoint::mudou() const {
    const QString antes = estadoAntes();
    if (!hashDepois.isEmpty() && hashDepois != antes) return true;
    if (!hashDestinoDepois.isEmpty() && hashDestinoDepois != antes) return true;
    return modoAntesPosix && modoDepoisPosix && *modoAntesPosix != *modoDepoisPosix;
}

// Takes the record by value and returns the extended one, so a throw on the way leaves the
// caller's record as it was. `chave` becomes the path stored in the entry and is also what its
// vault reference is derived from.
CheckpointDoTurno Checkpoints::guardarAntes(std::optional<CheckpointDoTurno> checkpoint,
                                            const QByteArray& antes, const QString& chave, bool existia,
                                            const QString& turnoId, std::optional<int> modoAntesPosix,
                                            const QString& conversa) {
    // A mode belongs to a file that was there, and only the nine permission bits are accepted.
    // This runs before the vault is touched.
    if (modoAntesPosix && (!existia || *modoAntesPosix < 0 || *modoAntesPosix > 0777)) modosInvalidos();
    CheckpointDoTurno c =
        checkpoint.value_or(CheckpointDoTurno{turnoId, relogio::agoraMs(), u"ativo"_qs, {}});
    // The first before-state of a path wins. If a turn edits the same file twice, the second call
    // returns here, so an undo goes back to the state before the turn and not to the one between
    // the two edits.
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        if (mesmoCaminho(a.caminho, chave)) return c;
    // Refused before any folder is made; a file of exactly the limit still passes.
    if (antes.size() > kLimiteDeBytes)
        throw ErroDeEstado(u"O arquivo tem "_qs + QString::number(antes.size()) +
                           u" bytes e passa do limite seguro de "_qs + QString::number(kLimiteDeBytes) +
                           u" bytes para desfazer. Nada foi alterado."_qs);
    // The root and the turn's folder are there (and private) even for a turn that only
    // creates files, so the cleanup counts every turn.
    pastaProtegida(pastaDoCofre(), true);
    // Has to be asked before the next line makes the folder. The answer decides both whether the
    // folder gets its kind mark and whether the clean-up runs.
    const bool nova = tipoSemSeguir(pastaDoCheckpoint(c.id)) == '-';
    pastaProtegida(pastaDoCheckpoint(c.id), true);
    if (nova) marcarTipo(pastaDoCheckpoint(c.id), c.id);
    // A folder first made by a step that did not know the conversation learns it now.
    if (!conversa.isEmpty()) marcarConversa(pastaDoCheckpoint(c.id), conversa);
    // The before-state goes to the vault now and is not kept here: a turn touching many
    // large files holds one of them at a time, not all.
    ArquivoDoCheckpoint a{.caminho = chave, .referencia = referenciaDe(c.id, chave), .existia = existia};
    a.modoAntesPosix = modoAntesPosix;
    if (existia) {
        // The digest stays empty for a file that did not exist, and then no vault copy is written
        // either; `existia` tells the two cases apart.
        a.hashAntes = sha256(antes);
        guardarNoCofre(a.referencia, chave, antes, a.hashAntes);
    }
    // Reached only once the vault copy was written and read back, so the record lists no entry
    // whose copy failed.
    c.arquivos << a;
    // The budget is spent when a folder is made: a turn of many files walks the vault once.
    if (nova) limparAntigos(pastaDoCofre(), pastaDoCheckpoint(c.id));
    return c;
}

// Compares the text of the paths only, without asking the disk. `mesmoArquivo` is the variant that
// also follows links.
bool Checkpoints::mesmoCaminho(const QString& a, const QString& b) {
    return identidadeDoCaminho(a) == identidadeDoCaminho(b);
}

// Turns a path into a form made for comparing, by text alone. "/a/./b/../c" becomes "/a/c"; a path
// taken as a Windows one, such as "C:\Proj\.\A.txt", becomes "c:\proj\a.txt".
QString Checkpoints::identidadeDoCaminho(const QString& caminho) {
    const bool windows = projeto::caminhoPareceWindows(caminho);
    QString texto = caminho;
    // Only in Windows paths is the backslash a separator; on POSIX it is an ordinary character of
    // a file name and has to stay.
    if (windows) texto.replace(u'\\', u'/');
    const bool absoluto = texto.startsWith(u'/');
    // Remembered here because the split below skips empty parts, which would otherwise make
    // "//servidor/x" equal to "/servidor/x".
    const bool unc = windows && texto.startsWith(u"//"_qs);
    QStringList partes;
    for (const QString& parte : texto.split(u'/', Qt::SkipEmptyParts)) {
        if (parte == u".") continue;
        // A ".." removes the part before it only if there is one that is not itself "..", so
        // "../../x" keeps both of its steps up.
        if (parte == u".." && !partes.isEmpty() && partes.last() != u"..") {
            partes.removeLast();
            continue;
        }
        partes << parte;
    }
    QString r = (unc ? u"//"_qs : absoluto ? u"/"_qs : QString()) + partes.join(u'/');
    // A path that cancels itself out, such as "a/..", becomes "." and not an empty string.
    if (r.isEmpty()) r = u"."_qs;
    if (!windows) return r;
    r.replace(u'/', u'\\');
    // Windows names are compared without regard to case. This makes the result unfit for showing
    // or for opening files, which is why `normalizado` does not return it for such paths.
    return r.toLower();
}

namespace {
QString arquivoReal(const QString& c) {
    // When no real path comes back, the cleaned text stands in, so two spellings can still be
    // compared after their file is gone.
    const QString canonico = nucleo::caminhoReal(c);
    return canonico.isEmpty() ? QDir::cleanPath(c) : canonico;
}
bool mesmoArquivo(const QString& a, const QString& b) {
    // Goes from the cheapest test to the dearest: the real paths are resolved only if neither the
    // text nor the identity matched.
    return a == b || Checkpoints::mesmoCaminho(a, b) || arquivoReal(a) == arquivoReal(b);
}
} // namespace

// Needs an entry made by `guardarAntes` for the same file, and throws without one. New content
// makes earlier decisions stale, so the review, the accepted pieces, the error and the restored
// flag all start over, and the turn becomes active again.
void Checkpoints::guardarDepois(CheckpointDoTurno& c, const QString& caminho, const QByteArray& depois,
                                std::optional<int> modoDepoisPosix) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        if (!mesmoArquivo(a.caminho, caminho)) continue;
        a.hashDepois = sha256(depois);
        // Without a mode the one noted earlier stays in place, unlike the digest, which is
        // replaced each time.
        if (modoDepoisPosix) a.modoDepoisPosix = modoDepoisPosix;
        a.restaurado = false;
        a.revisao = u"pendente"_qs;
        a.trechosAceitos.clear();
        a.erro.clear();
        c.estado = u"ativo"_qs;
        c.restauradoEm = 0;
        return;
    }
    throw ErroDeEstado(u"Não há checkpoint anterior para "_qs + caminho + u"."_qs);
}

// The counterpart of `guardarDepois` for a file that the turn removed. A path without an entry is
// passed over in silence here instead of throwing.
void Checkpoints::guardarAusenciaDepois(CheckpointDoTurno& c, const QString& caminho) {
    for (ArquivoDoCheckpoint& a : c.arquivos) {
        if (!mesmoArquivo(a.caminho, caminho)) continue;
        // "-" stands for "no file" wherever digests are compared. With no file there is no mode
        // either, so that is dropped too.
        a.hashDepois = u"-"_qs;
        a.modoDepoisPosix.reset();
        a.restaurado = false;
        a.revisao = u"pendente"_qs;
        a.trechosAceitos.clear();
        a.erro.clear();
        c.estado = u"ativo"_qs;
        c.restauradoEm = 0;
        return;
    }
}

// Keeps the spelling that was asked for only when it is absolute and leads to the same real file
// as the resolved path. A relative request, or one that leads elsewhere, gives the resolved path.
QString Checkpoints::caminhoDoManifesto(const std::optional<QString>& pedido, const QString& resolvido) {
    if (!pedido || !QDir::isAbsolutePath(*pedido)) return resolvido;
    return arquivoReal(*pedido) == arquivoReal(resolvido) ? *pedido : resolvido;
}

QString Checkpoints::hash(const QByteArray& bytes) {
    return sha256(bytes);
}
// "-" can never equal a real digest, which has 64 hex digits. An empty file that exists gets the
// digest of zero bytes, so emptying a file and removing it remain different states.
QString Checkpoints::hashEstado(const std::optional<QByteArray>& bytes) {
    return bytes ? sha256(*bytes) : u"-"_qs;
}
QString Checkpoints::hashEstado(const EstadoDoArquivo& estado) {
    return estado.existe ? sha256(estado.bytes) : u"-"_qs;
}

// ---- The record

namespace {
// The before-state can still be put back: the file did not exist, or its copy is still in
// the vault (the oldest turn folders are cleaned up).
bool antesAoAlcance(const ArquivoDoCheckpoint& a) {
    if (!a.existia) return true;
    return tipoSemSeguir(Checkpoints::pastaDoCofre() + u'/' + a.referencia) == 'f';
}
} // namespace

// One file that changed, is not yet restored and still has its before-state is enough; the others
// may have lost their copies to the clean-up.
bool CheckpointDoTurno::podeDesfazer() const {
    if (estado == u"restaurado") return false;
    for (const ArquivoDoCheckpoint& a : arquivos)
        if (a.mudou() && !a.restaurado && antesAoAlcance(a)) return true;
    return false;
}

// Looks through all entries for the exact text before it resolves links, so an entry spelled the
// same wins over an earlier one that merely leads to the same file. The pointer goes into
// `arquivos` and is good only until that list changes.
ArquivoDoCheckpoint* CheckpointDoTurno::arquivo(const QString& caminho) {
    for (ArquivoDoCheckpoint& a : arquivos)
        if (a.caminho == caminho) return &a;
    for (ArquivoDoCheckpoint& a : arquivos)
        if (arquivoReal(a.caminho) == arquivoReal(caminho)) return &a;
    return nullptr;
}

const ArquivoDoCheckpoint* CheckpointDoTurno::arquivo(const QString& caminho) const {
    return const_cast<CheckpointDoTurno*>(this)->arquivo(caminho);
}

// Without a project the default place is returned. Host, user and port are filled for a remote
// project only, and `dono` for the others only.
LugarDoCheckpoint LugarDoCheckpoint::de(const std::optional<Projeto>& projeto) {
    LugarDoCheckpoint l;
    if (!projeto) return l;
    l.onde = projeto->remoto() ? u"ssh"_qs : projeto->naRede() ? u"rede"_qs : u"local"_qs;
    l.caminho = projeto->caminho;
    if (projeto->remoto()) {
        l.host = projeto->host;
        l.usuario = projeto->usuario;
        l.porta = projeto->porta;
    } else {
        l.dono = projeto->dono;
    }
    return l;
}

bool LugarDoCheckpoint::mesmo(const LugarDoCheckpoint& outro) const {
    // Builds a throwaway `Projeto` from each place, so that two places are compared by the rule
    // projects themselves use and not by a second one kept here.
    auto identidade = [](const LugarDoCheckpoint& l) {
        Projeto p;
        p.onde = l.onde;
        p.caminho = l.caminho;
        p.host = l.host;
        p.usuario = l.usuario;
        p.porta = l.porta;
        p.dono = l.dono;
        return p.identidadeEstavel();
    };
    return identidade(*this) == identidade(outro);
}

QString LugarDoCheckpoint::descricao() const {
    // The port is shown only when it is not 22: "u@h:/srv/app", but "u@h:2222:/srv/app".
    if (onde == u"ssh")
        return usuario + u'@' + host + (porta == 22 ? QString() : u':' + QString::number(porta)) + u':' +
               caminho;
    if (caminho.trimmed().isEmpty()) return idioma::t(u"este computador"_qs);
    return caminho;
}

Json LugarDoCheckpoint::paraJson() const {
    Json j{{"onde", json::js(onde)}, {"caminho", json::js(caminho)}};
    if (onde == u"ssh") {
        j["host"] = json::js(host);
        j["usuario"] = json::js(usuario);
        j["porta"] = porta;
    } else if (!dono.isEmpty()) {
        j["dono"] = json::js(dono);
    }
    return j;
}

// Only an unknown `onde` or a value that is no object rejects the place. Texts that are missing or
// of another type come out empty, and a port that is missing or no integer leaves the default.
std::optional<LugarDoCheckpoint> LugarDoCheckpoint::deJson(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    auto texto = [&o](const char* chave) {
        const Json* v = json::campo(o, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    LugarDoCheckpoint l;
    l.onde = texto("onde");
    if (l.onde != u"local" && l.onde != u"ssh" && l.onde != u"rede") return std::nullopt;
    l.caminho = texto("caminho");
    l.host = texto("host");
    l.usuario = texto("usuario");
    l.dono = texto("dono");
    if (const Json* p = json::campo(o, "porta"); p && p->is_number_integer()) l.porta = int(p->get<qint64>());
    return l;
}

// Values equal to what `deJson` assumes are left out, such as a "pendente" review, empty texts and
// a zero `restauradoEm`. Changing a default in one of the two methods therefore means changing it
// in the other.
Json CheckpointDoTurno::paraJson() const {
    Json lista = Json::array();
    for (const ArquivoDoCheckpoint& a : arquivos) {
        Json e{{"caminho", json::js(a.caminho)}};
        if (!a.caminhoDestino.isEmpty()) e["caminho_destino"] = json::js(a.caminhoDestino);
        e["referencia"] = json::js(a.referencia);
        e["existia"] = a.existia;
        e["hash_antes"] = json::js(a.hashAntes);
        e["hash_depois"] = json::js(a.hashDepois);
        if (!a.hashDestinoDepois.isEmpty()) e["hash_destino_depois"] = json::js(a.hashDestinoDepois);
        if (a.modoAntesPosix) e["modo_antes_posix"] = *a.modoAntesPosix;
        if (a.modoDepoisPosix) e["modo_depois_posix"] = *a.modoDepoisPosix;
        e["restaurado"] = a.restaurado;
        if (a.revisao != u"pendente") e["revisao"] = json::js(a.revisao);
        if (!a.trechosAceitos.isEmpty()) {
            Json t = Json::array();
            for (const QString& k : a.trechosAceitos)
                t.push_back(json::js(k));
            e["trechos_aceitos"] = t;
        }
        if (!a.erro.isEmpty()) e["erro"] = json::js(a.erro);
        lista.push_back(e);
    }
    Json j{{"id", json::js(id)}, {"criado_em", criadoEm}, {"estado", json::js(estado)}, {"arquivos", lista}};
    if (restauradoEm > 0) j["restaurado_em"] = restauradoEm;
    if (lugar) j["lugar"] = lugar->paraJson();
    return j;
}

// Reads leniently: a field of the wrong type counts as missing. The whole turn is rejected only
// when the value is no object or has no id, while a file entry without a path is skipped and the
// rest are kept.
std::optional<CheckpointDoTurno> CheckpointDoTurno::deJson(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    auto texto = [](const Json& j, const char* chave) {
        const Json* v = json::campo(j, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    auto numero = [](const Json& j, const char* chave) {
        const Json* v = json::campo(j, chave);
        return v && v->is_number() ? v->get<qint64>() : qint64(0);
    };
    auto verdade = [](const Json& j, const char* chave, bool padrao) {
        const Json* v = json::campo(j, chave);
        return v && v->is_boolean() ? v->get<bool>() : padrao;
    };
    // Modes are plain integers in the JSON, so 0644 appears as 420. Values outside 0 to 511 (0777)
    // or with a fraction become "unknown" and do not throw.
    auto modo = [](const Json& j, const char* chave) -> std::optional<int> {
        const Json* v = json::campo(j, chave);
        if (!v || !v->is_number_integer()) return std::nullopt;
        const qint64 m = v->get<qint64>();
        return m >= 0 && m <= 0777 ? std::optional<int>(int(m)) : std::nullopt;
    };
    CheckpointDoTurno c;
    c.id = texto(o, "id");
    if (c.id.isEmpty()) return std::nullopt;
    c.criadoEm = numero(o, "criado_em");
    c.estado = texto(o, "estado");
    if (c.estado.isEmpty()) c.estado = u"ativo"_qs;
    c.restauradoEm = numero(o, "restaurado_em");
    // A place that cannot be read leaves `lugar` empty, and the turn itself is still accepted.
    if (const Json* l = json::campo(o, "lugar")) c.lugar = LugarDoCheckpoint::deJson(*l);
    if (const Json* lista = json::campo(o, "arquivos"); lista && lista->is_array())
        for (const Json& e : *lista) {
            if (!e.is_object() || texto(e, "caminho").isEmpty()) continue;
            ArquivoDoCheckpoint a;
            a.caminho = texto(e, "caminho");
            a.existia = verdade(e, "existia", false);
            a.modoAntesPosix = modo(e, "modo_antes_posix");
            a.modoDepoisPosix = modo(e, "modo_depois_posix");
            a.erro = texto(e, "erro");
            // Repeated pieces are dropped on reading, so the list holds each key once.
            if (const Json* t = json::campo(e, "trechos_aceitos"); t && t->is_array())
                for (const Json& k : *t)
                    if (k.is_string() && !a.trechosAceitos.contains(json::qs(k)))
                        a.trechosAceitos << json::qs(k);
            // The presence of either key picks the form, whatever its value. An entry with an
            // empty `hash_depois` is therefore still read here and not by the branch below.
            if (json::campo(e, "hash_depois") || json::campo(e, "referencia")) {
                a.caminhoDestino = texto(e, "caminho_destino");
                a.referencia = texto(e, "referencia");
                a.hashAntes = texto(e, "hash_antes");
                a.hashDepois = texto(e, "hash_depois");
                a.hashDestinoDepois = texto(e, "hash_destino_depois");
                a.restaurado = verdade(e, "restaurado", false);
                a.revisao = texto(e, "revisao");
                if (a.revisao.isEmpty()) a.revisao = u"pendente"_qs;
            } else {
                // The form earlier versions stored: digests under other names, one state per file.
                a.caminhoDestino = texto(e, "destino");
                a.hashAntes = texto(e, "sha256_antes");
                // This form holds no reference, so it is worked out again: from the digest for a
                // file that existed, and from the path for one that did not and thus has no copy
                // to find.
                a.referencia =
                    a.existia ? referenciaAntiga(c.id, a.hashAntes) : referenciaDe(c.id, a.caminho);
                const QString depois = texto(e, "sha256_depois");
                // A missing `existe_depois` counts as true; only an explicit false turns the
                // after-state into "no file".
                if (!verdade(e, "existe_depois", true))
                    a.hashDepois = u"-"_qs;
                else
                    a.hashDepois = depois;
                const QString estado = texto(e, "estado");
                // The single state is split in two: "restaurado" sets the flag and gives the
                // review "rejeitada", while "aceito" and "parcial" touch only the review. Any
                // other text, or none, becomes "pendente".
                a.restaurado = estado == u"restaurado";
                a.revisao = a.restaurado           ? u"rejeitada"_qs
                            : estado == u"aceito"  ? u"aceita"_qs
                            : estado == u"parcial" ? u"parcial"_qs
                                                   : u"pendente"_qs;
            }
            c.arquivos << a;
        }
    return c;
}

// ---- Owner-only modes

namespace {

using FuncaoOpen = int (*)(const char*, int, ...);
using FuncaoFchmod = int (*)(int, mode_t);
using FuncaoClose = int (*)(int);

// Each pointer stays null if its symbol is not found, which `proteger` checks before it calls any
// of them.
struct FuncoesDoC {
    FuncaoOpen open = nullptr;
    FuncaoFchmod fchmod = nullptr;
    FuncaoClose close = nullptr;
};

// Looked up once in the running process's own symbols.
const FuncoesDoC& funcoesDoC() {
    static const FuncoesDoC f{reinterpret_cast<FuncaoOpen>(dlsym(RTLD_DEFAULT, "open")),
                              reinterpret_cast<FuncaoFchmod>(dlsym(RTLD_DEFAULT, "fchmod")),
                              reinterpret_cast<FuncaoClose>(dlsym(RTLD_DEFAULT, "close"))};
    return f;
}

} // namespace

// The mode is set through the open descriptor and not by path, so it lands on the very entry that
// was opened even if the name is given to something else in between. Returns false on any failure;
// the callers turn that into an error.
bool PermissoesPosixDoCofre::proteger(const QString& caminho, bool pasta) {
    const FuncoesDoC& c = funcoesDoC();
    if (!c.open || !c.fchmod || !c.close) return false;
    const QByteArray bytes = caminho.toUtf8(); // NUL-terminated
    // `O_NOFOLLOW` makes the open fail when the last part of the path is a link, and `O_DIRECTORY`
    // when a folder was expected and something else is there.
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    if (pasta) flags |= O_DIRECTORY;
    const int fd = c.open(bytes.constData(), flags);
    if (fd < 0) return false;
    bool ok = c.fchmod(fd, pasta ? 0700 : 0600) == 0;
    if (c.close(fd) != 0) ok = false;
    return ok;
}

// ---- The vault

namespace {

// The vault folder of one checkpoint, and the reference of a path's copy in it.
QString pastaDoTurno(const QString& id) {
    // Hashing makes a single valid folder name of 64 hex digits out of any id, even one that holds
    // slashes.
    return sha256(id.toUtf8());
}
QString pastaDoCheckpoint(const QString& id) {
    return Checkpoints::pastaDoCofre() + u'/' + pastaDoTurno(id);
}
QString referenciaDe(const QString& id, const QString& caminho) {
    // The reference is relative to the vault root and always one folder deep, which `snapshot`
    // insists on when it reads it back.
    return pastaDoTurno(id) + u'/' + sha256(caminho.toUtf8()) + u".bin"_qs;
}
// Earlier versions named the turn folder by 32 hex digits and the copy by its digest.
QString referenciaAntiga(const QString& id, const QString& digest) {
    return sha256(id.toUtf8()).left(32) + u'/' + digest;
}

[[noreturn]] void bloqueadoPorLink() {
    throw ErroDeEstado(idioma::t(u"Checkpoint bloqueado: caminho com link simbólico."_qs));
}
[[noreturn]] void semProtecao() {
    throw ErroDeEstado(idioma::t(u"Não foi possível proteger o cofre neste aparelho."_qs));
}

// The entry's type without following a link: 'l' link, 'd' folder, 'f' file, '?' other,
// '-' nothing there.
char tipoSemSeguir(const QString& caminho) {
    struct stat s {};
    // Any failure of `lstat` ends up as '-', so this also covers an entry that exists but cannot
    // be reached.
    if (lstat(QFile::encodeName(caminho).constData(), &s) != 0) return '-';
    if (S_ISLNK(s.st_mode)) return 'l';
    if (S_ISDIR(s.st_mode)) return 'd';
    if (S_ISREG(s.st_mode)) return 'f';
    return '?';
}

// Restricts a vault entry to its owner and checks that it took: exactly 0700 on a folder,
// 0600 on a file, and the entry still of that type (not swapped for a link meanwhile).
void protegerEntrada(const QString& caminho, bool pasta) {
    const char esperado = pasta ? 'd' : 'f';
    const char tipo = tipoSemSeguir(caminho);
    if (tipo == 'l') bloqueadoPorLink();
    // An entry of the wrong type or one that is missing is refused before its mode is touched.
    if (tipo != esperado || !PermissoesPosixDoCofre::proteger(caminho, pasta)) semProtecao();
    // Looks again after setting the mode, because some file systems accept the call without
    // keeping the result.
    struct stat s {};
    if (lstat(QFile::encodeName(caminho).constData(), &s) != 0) semProtecao();
    if (S_ISLNK(s.st_mode)) bloqueadoPorLink();
    // The mask takes in the set-ID and sticky bits as well, so 02700 on a folder does not pass for
    // 0700.
    if (int(s.st_mode & 07777) != (pasta ? 0700 : 0600)) semProtecao();
    if (tipoSemSeguir(caminho) != esperado) bloqueadoPorLink();
}

// A folder of the vault, made when `criar` (with its parents) and protected; throws when
// it is a link or cannot be protected.
void pastaProtegida(const QString& pasta, bool criar) {
    // Only a missing folder is created. When `criar` is false and nothing is there,
    // `protegerEntrada` finds the wrong type and throws, so returning normally means that the
    // folder exists with mode 0700.
    const char tipo = tipoSemSeguir(pasta);
    if (tipo == 'l') bloqueadoPorLink();
    if (tipo == '-' && criar && !QDir().mkpath(pasta)) semProtecao();
    protegerEntrada(pasta, true);
}

// The digest of the copy read back in pieces (the bytes are not held a second time), never
// more than one byte over the limit.
QString digestLidoDeVolta(const QString& arquivo, const QString& chave) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    cifra::Sha256 hash;
    qint64 lidos = 0;
    while (lidos <= Checkpoints::kLimiteDeBytes) {
        // Reads pieces of up to 1 MiB. At exactly 8 MiB read, one more byte is asked for: if none
        // comes the file fits, and if one does the count passes the limit and the check after the
        // loop throws.
        const QByteArray pedaco = f.read(std::min<qint64>(1 << 20, Checkpoints::kLimiteDeBytes + 1 - lidos));
        if (pedaco.isEmpty()) break;
        lidos += pedaco.size();
        hash.adicionar(pedaco);
    }
    // `read` gives nothing both at the end and on an error, so the error has to be asked for
    // before the digest may count as that of the whole file.
    if (f.error() != QFileDevice::NoError)
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    if (lidos > Checkpoints::kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    return hash.hex();
}

// The file in a checkpoint's folder that names its kind.
const QString kArquivoDoTipo = u"tipo"_qs;

// A checkpoint's kind by its id: a command's capture, a going-back backup, or a turn.
QByteArray tipoDoId(const QString& id) {
    if (id.startsWith(u"comando-"_qs)) return "comando";
    if (id.startsWith(u"voltar-"_qs)) return "voltar";
    return "turno";
}

// `NewOnly` keeps a mark that is already there. A failure to write is let pass, as the folder then
// merely counts as "antigo" in the clean-up, but a mark that cannot be protected throws.
void marcarTipo(const QString& pasta, const QString& id) {
    QFile f(pasta + u'/' + kArquivoDoTipo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(tipoDoId(id)) < 0) return;
    f.close();
    protegerEntrada(f.fileName(), false);
}

// The kind a folder's mark names; "antigo" for a folder an earlier version made without one,
// whose kind nobody knows (it is counted as no turn).
QByteArray tipoDaPasta(const QString& pasta) {
    const QString marca = pasta + u'/' + kArquivoDoTipo;
    if (tipoSemSeguir(marca) != 'f') return "antigo";
    QFile f(marca);
    if (!f.open(QIODevice::ReadOnly)) return "antigo";
    // 16 bytes are more than the longest kind needs, so a longer or unknown text fails the
    // comparison below and becomes "antigo".
    const QByteArray tipo = f.read(16).trimmed();
    return tipo == "comando" || tipo == "voltar" || tipo == "turno" ? tipo : QByteArray("antigo");
}

// The file in a checkpoint's folder that names its conversation, by the digest of its id.
const QString kArquivoDaConversa = u"conversa"_qs;

void marcarConversa(const QString& pasta, const QString& conversa) {
    const QString marca = pasta + u'/' + kArquivoDaConversa;
    // The first conversation noted stays: a later call with another one changes nothing. A link or
    // a folder under that name is left alone as well.
    if (tipoSemSeguir(marca) != '-') return;
    QFile f(marca);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        f.write(sha256(conversa.toUtf8()).toLatin1()) < 0)
        return;
    f.close();
    protegerEntrada(f.fileName(), false);
}

// The digest a folder's conversation mark holds; empty when it has none.
QByteArray conversaDaPasta(const QString& pasta) {
    const QString marca = pasta + u'/' + kArquivoDaConversa;
    if (tipoSemSeguir(marca) != 'f') return {};
    QFile f(marca);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Asks for one byte more than a digest has, so a longer file comes out with 65 characters and
    // is refused, while a newline at the end is trimmed off and accepted.
    const QByteArray digest = f.read(65).trimmed();
    return digest.size() == 64 ? digest : QByteArray();
}

// One folder of the vault, as its clean-up sees it.
struct PastaNoCofre {
    QString caminho;
    QByteArray tipo;
    // Empty for a folder without a valid mark; such folders of the same kind then share one group.
    QByteArray conversa;
    QDateTime modificada;
    qint64 bytes = 0;
    // Never removed: the folder being recorded, a conversation's newest turn.
    bool guardada = false;
    // Set so that the pass over the total size does not subtract a folder's bytes a second time.
    bool removida = false;
};

// The bytes of the files right inside a vault folder (none is ever deeper), links not followed.
qint64 bytesDaPasta(const QString& pasta) {
    qint64 total = 0;
    for (const QFileInfo& i : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (tipoSemSeguir(i.filePath()) == 'f') total += i.size();
    return total;
}

// Spends the vault's budget (see Checkpoints::kTurnosGuardados) after the folder `atual` was
// made: the oldest folders (by modification time) beyond the newest 40 of each kind and
// conversation, then those older than 30 days, then the oldest while the vault is above its
// size. `atual` and each conversation's newest turn are never removed. Links and files in the
// root are left alone.
void limparAntigos(const QString& raiz, const QString& atual) {
    QList<PastaNoCofre> pastas;
    for (const QFileInfo& i :
         QDir(raiz).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // The listing also contains links to folders. Skipping them here keeps the removal below
        // from ever being given one.
        if (tipoSemSeguir(i.filePath()) != 'd') continue;
        pastas << PastaNoCofre{QDir::cleanPath(i.filePath()), tipoDaPasta(i.filePath()),
                               conversaDaPasta(i.filePath()), i.lastModified(), bytesDaPasta(i.filePath())};
    }
    // Oldest first; the newest folder of each group is the last one seen.
    std::stable_sort(pastas.begin(), pastas.end(), [](const PastaNoCofre& a, const PastaNoCofre& b) {
        return a.modificada < b.modificada;
    });
    // Both sides of the comparison below are cleaned the same way; otherwise a different spelling
    // would leave the folder just made unguarded.
    const QString corrente = QDir::cleanPath(atual);
    QHash<QByteArray, qsizetype> turnoMaisNovo;
    QHash<QByteArray, int> porGrupo;
    for (qsizetype i = 0; i < pastas.size(); ++i) {
        if (pastas[i].caminho == corrente) pastas[i].guardada = true;
        // The list runs from oldest to newest and `insert` overwrites, so what stays for each
        // conversation is the index of its newest turn. The indices hold because the list is not
        // reordered after this.
        if (pastas[i].tipo == "turno") turnoMaisNovo.insert(pastas[i].conversa, i);
        // A group is one kind within one conversation, so the many captures of commands do not
        // push out turns, nor one conversation those of another.
        ++porGrupo[pastas[i].tipo + '/' + pastas[i].conversa];
    }
    for (const qsizetype i : std::as_const(turnoMaisNovo))
        pastas[i].guardada = true;
    qint64 total = 0;
    for (const PastaNoCofre& p : std::as_const(pastas))
        total += p.bytes;
    auto remover = [&](PastaNoCofre& p) {
        // The total goes down only when the whole folder could be removed. One that fails stays in
        // the list, counts in full and may be tried again by the pass over the size.
        if (p.guardada || p.removida || !QDir(p.caminho).removeRecursively()) return;
        p.removida = true;
        total -= p.bytes;
    };
    const QDateTime limite = QDateTime::currentDateTimeUtc().addDays(-Checkpoints::kDiasGuardados);
    // The oldest of a group beyond its newest 40 go; a kept one among them stays on top of them.
    QHash<QByteArray, int> vistos;
    for (PastaNoCofre& p : pastas) {
        const QByteArray grupo = p.tipo + '/' + p.conversa;
        // With 43 folders in a group, 43 - 40 = 3: the ones seen as 0, 1 and 2 are over the limit
        // and the fourth is not. With fewer than 40 the difference is negative and none is.
        const bool alemDoLimite = vistos[grupo]++ < porGrupo.value(grupo) - Checkpoints::kTurnosGuardados;
        if (alemDoLimite || p.modificada < limite) remover(p);
    }
    // Goes across all groups, oldest first, and stops once the total is at or under the budget.
    // Guarded folders are passed over, so the total can stay above it.
    for (PastaNoCofre& p : pastas) {
        if (total <= Checkpoints::kBytesDoCofre) break;
        remover(p);
    }
}

void guardarNoCofre(const QString& referencia, const QString& chave, const QByteArray& bytes,
                    const QString& digest) {
    const QString raiz = Checkpoints::pastaDoCofre();
    const QString arquivo = raiz + u'/' + referencia;
    const QString pasta = QFileInfo(arquivo).path();
    // A link under the final name means that something else put it there, so the write is refused
    // outright, although `rename` would only replace the link.
    if (tipoSemSeguir(arquivo) == 'l') bloqueadoPorLink();
    // Written aside (created exclusively, so never through a link) and put in place whole:
    // a failed write leaves neither a half copy nor a temporary file.
    const QString temporario =
        arquivo + u".tmp-"_qs + QString::number(relogio::agoraUs()) + u'-' + QString::number(getpid());
    {
        // The inner block closes the file before it is protected and renamed.
        QFile f(temporario);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() ||
            !f.flush()) {
            f.remove();
            throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
        }
        ::fsync(f.handle());
    }
    try {
        // The mode is narrowed while the copy still has its temporary name, so it never appears
        // under its final one with wider permissions.
        protegerEntrada(temporario, false);
        // The folders are checked again right before the copy takes its name.
        pastaProtegida(raiz, false);
        pastaProtegida(pasta, false);
        // Both names are in the same folder, so the rename replaces the target in a single step
        // and a reader sees either the old copy or the new one.
        if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivo).constData()) != 0)
            throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
    } catch (...) {
        QFile::remove(temporario);
        throw;
    }
    protegerEntrada(arquivo, false);
    // Compares what the disk gives back with the digest taken from memory. On a mismatch
    // `guardarAntes` throws as well and adds no entry for this copy.
    if (digestLidoDeVolta(arquivo, chave) != digest)
        throw ErroDeEstado(u"O checkpoint de "_qs + chave + u" não passou na conferência."_qs);
}

} // namespace

QString Checkpoints::pastaDoCofre() {
    return pastas::noSuporte(u"checkpoints"_qs);
}

// No list means every file, whereas an empty list means none.
bool Checkpoints::contemCaminho(const std::optional<QStringList>& somente, const QString& caminho) {
    if (!somente) return true;
    for (const QString& s : *somente)
        if (mesmoArquivo(s, caminho)) return true;
    return false;
}

FilaSerial& Checkpoints::_fila() {
    // One queue for the whole process, made at first use, and not one per turn or project.
    static FilaSerial fila;
    return fila;
}

// ---- Guarded states and writes

void Checkpoints::validarContexto(const AcessoAosArquivos& acesso) {
    // Throws when writing is no longer allowed. Empty callbacks are skipped, since calling an
    // empty `std::function` would itself throw. `anfitriao` is used without a check and has to be
    // set.
    if (acesso.zona.guardaDoCheckpoint) acesso.zona.guardaDoCheckpoint();
    for (const auto& v : acesso.validadores)
        if (v) v();
    acesso.anfitriao->permissoes().validarEscopoDeEscrita(acesso.zona);
}

namespace {
QString identidadeDoProjeto(const AcessoAosArquivos& acesso) {
    return acesso.projeto ? acesso.projeto->identidadeNoCatalogo() : QString();
}
QString normalizado(const QString& caminho) {
    // A path that is already in its comparing form is kept as it is. Any other gets `cleanPath`,
    // which preserves upper and lower case, so the result can still be used to open the file.
    return Checkpoints::identidadeDoCaminho(caminho) == caminho ? caminho : QDir::cleanPath(caminho);
}
[[noreturn]] void arquivoMudou() {
    throw ErroDeEstado(idioma::t(u"O arquivo mudou depois deste turno. Revise novamente."_qs));
}
} // namespace

QCoro::Task<> Checkpoints::validarAlvo(const AcessoAosArquivos& acesso, QString caminho) {
    // The scope is checked on both sides of the search for links, because that search may suspend
    // and the permission or the zone may be different by the time it resumes.
    validarContexto(acesso);
    acesso.anfitriao->permissoes().validarAlvoNoEscopoDeEscrita(acesso.zona, caminho,
                                                                identidadeDoProjeto(acesso));
    if (acesso.semLinks) co_await acesso.semLinks(caminho);
    validarContexto(acesso);
    acesso.anfitriao->permissoes().validarAlvoNoEscopoDeEscrita(acesso.zona, caminho,
                                                                identidadeDoProjeto(acesso));
}

// Gives the bytes together with whether the file exists, so an empty file is not taken for a
// missing one. Content over the limit throws instead of being cut short, as a digest of a part
// would match nothing.
QCoro::Task<EstadoDoArquivo> Checkpoints::lerAtual(const AcessoAosArquivos& acesso, QString caminho) {
    caminho = normalizado(caminho);
    validarContexto(acesso);
    co_await validarAlvo(acesso, caminho);
    validarContexto(acesso);
    const std::optional<QByteArray> bytes = co_await acesso.ler(caminho);
    validarContexto(acesso);
    if (bytes && bytes->size() > kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    co_return bytes ? EstadoDoArquivo{*bytes, true} : EstadoDoArquivo{};
}

QCoro::Task<std::optional<int>> Checkpoints::modoAtual(const AcessoAosArquivos& acesso, QString caminho) {
    // Thrown and not answered with "unknown", so for a project on the network a caller that needs
    // a mode stops here.
    if (acesso.projeto && acesso.projeto->naRede()) throw ErroDeEstado(u"checkpoint_mode_unavailable"_qs);
    co_await validarAlvo(acesso, caminho);
    std::optional<int> m;
    if (acesso.modo) m = co_await acesso.modo(caminho);
    validarContexto(acesso);
    // Leaves only the nine permission bits, the range in which modes are recorded and compared.
    if (m) m = *m & 0777;
    co_return m;
}

// The test on which all guarded writes rest: the file must still have the digest the caller saw,
// with "-" for a missing one.
QCoro::Task<> Checkpoints::conferirAtual(const AcessoAosArquivos& acesso, QString caminho, QString esperado) {
    const EstadoDoArquivo atual = co_await lerAtual(acesso, caminho);
    if (hashEstado(atual) != esperado) arquivoMudou();
}

QCoro::Task<> Checkpoints::conferirModo(const AcessoAosArquivos& acesso, QString caminho,
                                        std::optional<int> esperado) {
    // With no expected mode nothing is read. A current mode that cannot be told also passes; only
    // two known and different modes throw.
    if (!esperado) co_return;
    const std::optional<int> atual = co_await modoAtual(acesso, caminho);
    if (atual && *atual != *esperado) throw ErroDeEstado(u"checkpoint_mode_changed"_qs);
}

// Replaces the file only if it still has `hashEsperado` and, when one is given, `modoEsperado`.
// `novoModo` is handed to the access as the mode for the new content.
QCoro::Task<> Checkpoints::gravarAtual(const AcessoAosArquivos& acesso, QString caminho, QByteArray bytes,
                                       QString hashEsperado, std::optional<int> modoEsperado,
                                       std::optional<int> novoModo) {
    caminho = normalizado(caminho);
    validarContexto(acesso);
    co_await validarAlvo(acesso, caminho);
    validarContexto(acesso);
    if (bytes.size() > kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    // Proven right before the new content takes the file's place.
    const AcessoAosArquivos a = acesso;
    // Handed over as a callback, not awaited here, so that the check runs next to the swap and not
    // before a possibly long write. Everything is captured by value, since it runs later and
    // inside another coroutine.
    std::function<QCoro::Task<>()> conferir = [a, caminho, hashEsperado, modoEsperado]() -> QCoro::Task<> {
        if (modoEsperado) co_await conferirModo(a, caminho, modoEsperado);
        co_await conferirAtual(a, caminho, hashEsperado);
    };
    co_await acesso.gravar(caminho, bytes, novoModo, conferir);
    validarContexto(acesso);
}

// Has no callback to check with, unlike the write, so digest and mode are compared here and the
// removal follows directly. If "-" was expected but a file has appeared, the digests differ and it
// is left alone.
QCoro::Task<> Checkpoints::removerAtual(const AcessoAosArquivos& acesso, QString caminho,
                                        QString hashEsperado, std::optional<int> modoEsperado) {
    caminho = normalizado(caminho);
    validarContexto(acesso);
    co_await validarAlvo(acesso, caminho);
    validarContexto(acesso);
    const EstadoDoArquivo atual = co_await lerAtual(acesso, caminho);
    if (!atual.existe && hashEsperado == u"-") co_return; // nothing there, as expected
    if (hashEstado(atual) != hashEsperado) arquivoMudou();
    co_await conferirModo(acesso, caminho, modoEsperado);
    validarContexto(acesso);
    co_await acesso.remover(caminho);
    validarContexto(acesso);
}

QByteArray Checkpoints::lerLocalLimitado(const QString& caminho) {
    QFile f(caminho);
    // Asking for the size first spares the read of a large file. A missing file has size 0,
    // passes, and is caught by the failed open.
    if (QFileInfo(caminho).size() > kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    if (!f.open(QIODevice::ReadOnly))
        throw ErroDeEstado(idioma::t(u"O conteúdo anterior expirou neste aparelho."_qs));
    // The file may have grown since its size was asked, so one byte over the limit is requested to
    // notice it.
    const QByteArray bytes = f.read(kLimiteDeBytes + 1);
    f.close();
    if (bytes.size() > kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    return bytes;
}

// Turns the reference of an entry into a checked path in the vault. The reference comes from a
// stored record, so its text is tested first, then its place, then what is really on the disk.
QString Checkpoints::snapshot(const ArquivoDoCheckpoint& a) {
    const QString raiz = QDir::cleanPath(pastaDoCofre());
    pastaProtegida(raiz, true);
    const QString ref = a.referencia;
    [[maybe_unused]] const auto invalida = [] {
        throw ErroDeEstado(idioma::t(u"Referência de checkpoint inválida."_qs));
    };
    if (ref.isEmpty() || QDir::isAbsolutePath(ref) || ref.startsWith(u'\\') || ref.contains(QChar(0)))
        invalida();
    const QString candidato = QDir::cleanPath(raiz + u'/' + ref);
    const QString pasta = QFileInfo(candidato).path();
    // The cleaned path has to lie exactly one folder below the root. "ab/cd.bin" passes, while
    // "cd.bin", "a/b/cd.bin" and "../cd.bin" do not.
    if (!nucleo::Cerca::sobEstrito(raiz, candidato) || QFileInfo(pasta).path() != raiz) invalida();
    pastaProtegida(pasta, false);
    // The entry itself is no link, and its folders lead nowhere outside the vault.
    bool noCofre = false;
    // A path that really leads outside throws `ForaDaCerca`; the catch leaves `noCofre` false, and
    // the entry is then reported like a missing copy.
    try {
        noCofre = nucleo::Cerca(raiz).real(candidato) != u".";
    } catch (const nucleo::ForaDaCerca&) {
    }
    if (tipoSemSeguir(candidato) != 'f' || !noCofre)
        throw ErroDeEstado(idioma::t(u"O conteúdo anterior expirou neste aparelho."_qs));
    protegerEntrada(candidato, false);
    return candidato;
}

// A file that did not exist gives empty bytes, the same as an empty file, so callers have to look
// at `existia` too. Copies are proven against the recorded digest each time they are read here.
QByteArray Checkpoints::antes(const ArquivoDoCheckpoint& a) {
    if (!a.existia) return {};
    const QByteArray bytes = lerLocalLimitado(snapshot(a));
    if (sha256(bytes) != a.hashAntes)
        throw ErroDeEstado(idioma::t(u"O conteúdo anterior não passou na conferência."_qs));
    return bytes;
}

// ---- The batch of changes

namespace {
// `Checkpoints::trocarEstado` with the target state's hash already at hand; `buscar`, when
// given, fetches the target's bytes (`alvo` holds none), which must have that hash.
QCoro::Task<> trocarComHash(const AcessoAosArquivos& acesso, QString caminho, EstadoDoArquivo alvo,
                            QString hashAlvo, QString hashEsperado, std::optional<int> modoEsperado,
                            std::optional<int> novoModo,
                            std::function<QCoro::Task<QByteArray>()> buscar = {}) {
    // Nothing is written when the target is what is there already, unless a new mode is asked for:
    // then the same bytes are written again so that the mode is applied.
    if (hashAlvo != hashEsperado || novoModo) {
        if (alvo.existe) {
            if (buscar) {
                alvo.bytes = co_await buscar();
                Checkpoints::validarContexto(acesso);
                // The bytes were fetched only now, so they are proven against the digest the batch
                // was planned with before they reach the file.
                if (sha256(alvo.bytes) != hashAlvo)
                    throw ErroDeEstado(idioma::t(u"O conteúdo anterior não passou na conferência."_qs));
            }
            co_await Checkpoints::gravarAtual(acesso, caminho, std::move(alvo.bytes), hashEsperado,
                                              modoEsperado, novoModo);
        } else
            co_await Checkpoints::removerAtual(acesso, caminho, hashEsperado, modoEsperado);
    }
    // Runs even if nothing was written, so a normal return means that the file was seen in the
    // target state.
    co_await Checkpoints::conferirAtual(acesso, caminho, hashAlvo);
}
} // namespace

QCoro::Task<> Checkpoints::trocarEstado(const AcessoAosArquivos& acesso, QString caminho,
                                        EstadoDoArquivo alvo, QString hashEsperado,
                                        std::optional<int> modoEsperado, std::optional<int> novoModo) {
    // Taken in a statement of its own, because `alvo` is moved in the call below and the order in
    // which arguments are evaluated is not fixed.
    const QString hashAlvo = hashEstado(alvo);
    co_await trocarComHash(acesso, std::move(caminho), std::move(alvo), hashAlvo, std::move(hashEsperado),
                           modoEsperado, novoModo);
}

// Applies the changes as one batch: it checks every file, writes them in order and checks them all
// again. On a failure it takes back what it began, newest first, and then throws the first error.
// `conferir` lists files that are not changed but must hold their digest before and after.
QCoro::Task<> Checkpoints::aplicarTrocas(const AcessoAosArquivos& acesso, QList<TrocaDoCheckpoint> trocas,
                                         QHash<QString, int> modosAtuais,
                                         std::optional<QHash<QString, int>> modosAlvo,
                                         std::function<QCoro::Task<>(QString)> antesDeTrocar,
                                         QList<QPair<QString, QString>> conferir) {
    for (const auto& [caminho, esperado] : conferir)
        co_await conferirAtual(acesso, caminho, esperado);
    // Each state is hashed once: the batch compares files against these digests many times.
    QStringList hashesAtuais, hashesAlvo;
    for (const TrocaDoCheckpoint& t : std::as_const(trocas)) {
        // A digest that came along is used as it is, since the bytes of such a state may be kept
        // elsewhere and the state itself be empty.
        hashesAtuais << (t.hashAtual.isEmpty() ? hashEstado(t.atual) : t.hashAtual);
        hashesAlvo << (t.hashAlvo.isEmpty() ? hashEstado(t.alvo) : t.hashAlvo);
    }
    QStringList identidades;
    for (qsizetype i = 0; i < trocas.size(); ++i) {
        const TrocaDoCheckpoint& t = trocas[i];
        const QString id = identidadeDoCaminho(t.caminho);
        // The same file twice, even in two spellings, is refused: after the first change the
        // second would no longer find the state it expects.
        if (identidades.contains(id)) throw ErroDeEstado(idioma::t(u"O trecho já não existe."_qs));
        identidades << id;
        // All files are compared before the first is written, so a stale batch ends without having
        // changed anything.
        co_await conferirAtual(acesso, t.caminho, hashesAtuais[i]);
    }
    QHash<QString, std::optional<int>> lembrados;
    // Modes are read only if the caller deals in them, which keeps batches without modes usable
    // where `modoAtual` throws. What is read here also serves as the modes the rollback returns
    // to.
    if (modosAlvo || !modosAtuais.isEmpty()) {
        auto conferirMapa = [&](const QHash<QString, int>& mapa) {
            // Each key has to name a file of this batch, compared by identity, and each value has
            // to lie between 0 and 0777.
            for (auto it = mapa.begin(); it != mapa.end(); ++it)
                if (!identidades.contains(identidadeDoCaminho(it.key())) || it.value() < 0 ||
                    it.value() > 0777)
                    modosInvalidos();
        };
        conferirMapa(modosAtuais);
        if (modosAlvo) conferirMapa(*modosAlvo);
        for (const TrocaDoCheckpoint& t : trocas) {
            const std::optional<int> m = co_await modoAtual(acesso, t.caminho);
            lembrados.insert(t.caminho, m);
            // Stricter than `conferirModo`: a file whose mode was expected but cannot be told
            // counts as changed here.
            if (modosAtuais.contains(t.caminho) && m != modosAtuais.value(t.caminho))
                throw ErroDeEstado(u"checkpoint_mode_changed"_qs);
        }
    }
    auto modoAlvo = [&](const QString& caminho) -> std::optional<int> {
        if (modosAlvo && modosAlvo->contains(caminho)) return modosAlvo->value(caminho);
        return std::nullopt;
    };
    // Indices into `trocas` of the changes begun, in order.
    QList<qsizetype> aplicadas;
    std::exception_ptr falha;
    try {
        for (qsizetype i = 0; i < trocas.size(); ++i) {
            const TrocaDoCheckpoint& t = trocas[i];
            validarContexto(acesso);
            if (antesDeTrocar) co_await antesDeTrocar(t.caminho);
            validarContexto(acesso);
            // Noted before the swap starts, so that one which fails halfway is looked at by the
            // rollback as well.
            aplicadas << i;
            co_await trocarComHash(acesso, t.caminho, t.alvo, hashesAlvo[i], hashesAtuais[i],
                                   lembrados.value(t.caminho), modoAlvo(t.caminho), t.bytesAlvo);
        }
        // A second pass after the last write, because a file written early may have been changed
        // from outside while the later ones were being written.
        for (qsizetype i = 0; i < trocas.size(); ++i) {
            const TrocaDoCheckpoint& t = trocas[i];
            if (const auto m = modoAlvo(t.caminho)) co_await conferirModo(acesso, t.caminho, m);
            co_await conferirAtual(acesso, t.caminho, hashesAlvo[i]);
        }
        for (const auto& [caminho, esperado] : conferir)
            co_await conferirAtual(acesso, caminho, esperado);
    } catch (...) {
        // Only stored here, because `co_await` is not allowed inside a catch block and the
        // rollback needs it.
        falha = std::current_exception();
    }
    if (!falha) co_return;
    QString primeira;
    try {
        std::rethrow_exception(falha);
    } catch (const LeituraDoCheckpointExcedida& e) {
        primeira = e.mensagem();
    } catch (const std::exception& e) {
        primeira = mensagemDe(e);
    }
    // If writing is no longer allowed, this throws and the rollback does not begin.
    validarContexto(acesso);
    QStringList falhasDoRollback;
    // Goes backwards, so the last change begun is the first to be taken back. A file that fails is
    // noted and the others are still tried.
    for (qsizetype k = aplicadas.size() - 1; k >= 0; --k) {
        const qsizetype i = aplicadas[k];
        const TrocaDoCheckpoint& t = trocas[i];
        try {
            const QString agora = hashEstado(co_await lerAtual(acesso, t.caminho));
            std::optional<int> modoAgora;
            if (modosAlvo) modoAgora = co_await modoAtual(acesso, t.caminho);
            // The swap never took place, or has no effect left, so there is nothing to take back.
            if (agora == hashesAtuais[i] && (!modosAlvo || modoAgora == lembrados.value(t.caminho))) continue;
            const std::optional<int> alvoModo = modoAlvo(t.caminho);
            // Neither the old state nor the one this batch wrote: somebody else changed the file,
            // and writing the old bytes would destroy that content.
            if (agora != hashesAlvo[i] || (t.alvo.existe && alvoModo && modoAgora != alvoModo))
                throw ErroDeEstado(idioma::t(u"Destino mudou durante o aceite; rollback bloqueado."_qs));
            // The same swap with the roles exchanged: the former state is the target and the one
            // just written is what must be found.
            co_await trocarComHash(acesso, t.caminho, t.atual, hashesAtuais[i], hashesAlvo[i], alvoModo,
                                   lembrados.value(t.caminho), t.bytesAtual);
        } catch (const LeituraDoCheckpointExcedida& e) {
            falhasDoRollback << e.mensagem();
        } catch (const std::exception& e) {
            falhasDoRollback << mensagemDe(e);
        }
    }
    // The first error leads and those of the rollback follow, as in "X · rollback: Y; Z".
    if (falhasDoRollback.isEmpty()) throw ErroDeEstado(primeira);
    throw ErroDeEstado(primeira + u" · rollback: "_qs + falhasDoRollback.join(u"; "_qs));
}

// ---- Undoing a turn

AcessoAosArquivos AcessoAosArquivos::local(AnfitriaoDoAcessoAosArquivos& anfitriao, Zona zona) {
    AcessoAosArquivos acesso(anfitriao);
    acesso.zona = std::move(zona);
    acesso.ler = [](QString caminho) -> QCoro::Task<std::optional<QByteArray>> {
        const QFileInfo info(caminho);
        // A folder or any other entry that is no regular file reads as missing, just like a path
        // with nothing there.
        if (!info.isFile()) co_return std::nullopt;
        co_return Checkpoints::lerLocalLimitado(caminho);
    };
    acesso.modo = [](QString caminho) -> QCoro::Task<std::optional<int>> {
        struct stat s {};
        if (::stat(QFile::encodeName(caminho).constData(), &s) != 0 || !S_ISREG(s.st_mode))
            co_return std::nullopt;
        co_return int(s.st_mode & 0777);
    };
    acesso.semLinks = [](QString caminho) -> QCoro::Task<> {
        projeto::conferirCaminhoSemLinks(caminho, std::nullopt);
        co_return;
    };
    acesso.gravar = [](QString caminho, QByteArray bytes, std::optional<int> modo,
                       std::function<QCoro::Task<>()> antesDeTrocar) -> QCoro::Task<> {
        // The folder may have gone together with the file, so it is made again before the file is
        // written back.
        QDir().mkpath(QFileInfo(caminho).path());
        ArquivoAtomico::Opcoes opcoes;
        opcoes.modoPosix = modo;
        // This carries the check made by `gravarAtual` into the atomic write, which runs it before
        // the swap.
        opcoes.validarAntesDeTrocar = std::move(antesDeTrocar);
        co_await ArquivoAtomico::gravarBytes(caminho, bytes, opcoes);
    };
    acesso.remover = [](QString caminho) -> QCoro::Task<> {
        if (!QFile::remove(caminho)) throw ErroDeEstado(u"Não consegui remover "_qs + caminho + u'.');
        co_return;
    };
    return acesso;
}

// The blocking form of `restaurarEm`, for files on this machine. An exception is carried out of
// the coroutine through `erro` and thrown again here once the wait is over.
ResultadoDeRestauracao Checkpoints::restaurar(AnfitriaoDoAcessoAosArquivos& anfitriao,
                                              CheckpointDoTurno& checkpoint,
                                              const std::optional<QStringList>& somente) {
    OpcoesDeRestauracao opcoes;
    opcoes.somente = somente;
    auto envolta = [](AnfitriaoDoAcessoAosArquivos& a, CheckpointDoTurno& c, OpcoesDeRestauracao o,
                      std::exception_ptr& erro) -> QCoro::Task<ResultadoDeRestauracao> {
        try {
            co_return co_await restaurarEm(AcessoAosArquivos::local(a), c, std::move(o));
        } catch (...) {
            erro = std::current_exception();
        }
        co_return ResultadoDeRestauracao{};
    };
    std::exception_ptr erro;
    // `waitFor` runs a nested event loop, so other events of the thread may be handled before this
    // returns, and `checkpoint` has to stay alive and in place until then.
    ResultadoDeRestauracao r = QCoro::waitFor(envolta(anfitriao, checkpoint, std::move(opcoes), erro));
    if (erro) std::rethrow_exception(erro);
    return r;
}

namespace {
bool resta(const CheckpointDoTurno& c) {
    return std::any_of(c.arquivos.begin(), c.arquivos.end(),
                       [](const ArquivoDoCheckpoint& a) { return a.mudou() && !a.restaurado; });
}

// The present bytes of the files a restore changes, kept for its rollback: in memory while
// they add up to at most Checkpoints::kBytesDoRollbackEmMemoria, beyond that in owner-only
// copies in a folder of the vault made for this restore and removed with it. A copy is
// written only while its folder is still the protected one it made.
class RollbackDaRestauracao {
public:
    ~RollbackDaRestauracao() {
        // Removed only while it is still a real folder, so a link put in its place is not
        // followed. A folder left by a process that died has no kind mark, and `limparAntigos`
        // counts it as "antigo".
        if (!_pasta.isEmpty() && tipoSemSeguir(_pasta) == 'd') QDir(_pasta).removeRecursively();
    }

    // Keeps `atual`'s bytes: left in it while the ceiling allows, else moved to a copy and
    // cleared, with the way to fetch them again.
    std::function<QCoro::Task<QByteArray>()> guardar(EstadoDoArquivo& atual) {
        // An empty function as the result means that the bytes are still in `atual`, or that there
        // are none to keep.
        if (!atual.existe || atual.bytes.isEmpty()) return {};
        // With a ceiling of 100 bytes and 60 held, a file of 50 goes to a copy and the sum stays
        // 60, so a later one of 40 still fits in memory.
        if (_emMemoria + atual.bytes.size() <= Checkpoints::kBytesDoRollbackEmMemoria) {
            _emMemoria += atual.bytes.size();
            return {};
        }
        if (_pasta.isEmpty()) {
            const QString raiz = Checkpoints::pastaDoCofre();
            pastaProtegida(raiz, true);
            const QString pasta = raiz + u"/restauracao-"_qs + QString::number(getpid()) + u'-' +
                                  QString::number(relogio::agoraUs());
            // `mkdir` fails if the folder already exists, unlike `mkpath`, so the folder used is
            // one made here.
            if (tipoSemSeguir(pasta) != '-' || !QDir().mkdir(pasta)) semProtecao();
            // Set before the folder is protected, so that the destructor removes it even if the
            // next line throws.
            _pasta = pasta;
            protegerEntrada(_pasta, true);
        }
        pastaProtegida(_pasta, false);
        const QString copia = _pasta + u'/' + QString::number(_copias++) + u".bin"_qs;
        QFile f(copia);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) semProtecao();
        // Done while the file is still empty, so its bytes are never on the disk under wider
        // permissions.
        protegerEntrada(copia, false);
        if (f.write(atual.bytes) != atual.bytes.size() || !f.flush()) {
            f.remove();
            semProtecao();
        }
        f.close();
        atual.bytes = QByteArray();
        // The function holds just the path of the copy, so it works only as long as this object,
        // and with it the folder, exists.
        return [copia]() -> QCoro::Task<QByteArray> {
            if (tipoSemSeguir(copia) == 'l') bloqueadoPorLink();
            if (tipoSemSeguir(copia) != 'f')
                throw ErroDeEstado(idioma::t(u"O conteúdo anterior expirou neste aparelho."_qs));
            co_return Checkpoints::lerLocalLimitado(copia);
        };
    }

private:
    QString _pasta;
    qint64 _emMemoria = 0;
    int _copias = 0;
};
} // namespace

// A restore of only some files leaves the turn active, so that the others can still be undone. It
// counts as restored when no changed file is left.
void Checkpoints::atualizarEstadoDoTurno(CheckpointDoTurno& c) {
    if (resta(c)) {
        c.estado = u"ativo"_qs;
        c.restauradoEm = 0;
    } else {
        c.estado = u"restaurado"_qs;
        c.restauradoEm = relogio::agoraMs();
    }
}

// Undoes all or some of the files of a turn, either all that were selected or none. First
// everything is read and compared, and only if no file is in conflict does `aplicarTrocas` write.
// `checkpoint` is updated in place and has to outlive the task.
QCoro::Task<ResultadoDeRestauracao> Checkpoints::restaurarEm(AcessoAosArquivos acesso,
                                                             CheckpointDoTurno& checkpoint,
                                                             OpcoesDeRestauracao opcoes) {
    if (opcoes.validar) acesso.validadores << opcoes.validar;
    validarContexto(acesso);
    std::function<QCoro::Task<ResultadoDeRestauracao>()> acao =
        [&acesso, &checkpoint, &opcoes]() -> QCoro::Task<ResultadoDeRestauracao> {
        // Checked again, since this action may have waited for its turn since the check made
        // above.
        validarContexto(acesso);
        // Modes given by the caller replace the recorded ones. If there are none on either side,
        // `mapa` stays empty and no new modes are set.
        std::optional<QHash<QString, int>> mapa = opcoes.modosPosix;
        if (!mapa) {
            QHash<QString, int> deles;
            for (const ArquivoDoCheckpoint& a : checkpoint.arquivos)
                if (a.modoAntesPosix) deles.insert(a.caminho, *a.modoAntesPosix);
            if (!deles.isEmpty()) mapa = deles;
        }
        QList<qsizetype> selecionados;
        for (qsizetype i = 0; i < checkpoint.arquivos.size(); ++i) {
            const ArquivoDoCheckpoint& a = checkpoint.arquivos[i];
            // Picks only files that really changed, are not yet undone and were asked for. With
            // none of them the result is empty and the turn keeps its state.
            if (a.mudou() && !a.restaurado && contemCaminho(opcoes.somente, a.caminho)) selecionados << i;
        }
        if (selecionados.isEmpty()) co_return ResultadoDeRestauracao{};
        if (mapa) {
            for (auto it = mapa->begin(); it != mapa->end(); ++it) {
                // With a project, each path that gets a mode has to lie inside it; the test below
                // also wants it to belong to a file of this checkpoint.
                if (acesso.projeto && !nucleo::Cerca::sob(acesso.projeto->caminho, it.key(),
                                                          nucleo::grafiaDe(acesso.projeto->caminho)))
                    modosInvalidos();
                if (it.value() < 0 || it.value() > 0777) modosInvalidos();
                const bool deUmArquivo =
                    std::any_of(checkpoint.arquivos.begin(), checkpoint.arquivos.end(), [&](const auto& a) {
                        return identidadeDoCaminho(a.caminho) == identidadeDoCaminho(it.key());
                    });
                if (!deUmArquivo) modosInvalidos();
            }
        }
        QList<TrocaDoCheckpoint> trocas;
        // Outlives the batch: its copies are fetched only by a rollback.
        RollbackDaRestauracao rollback;
        QHash<QString, int> modosAtuais;
        QStringList conflitos;
        QStringList planejadas;
        for (qsizetype k = selecionados.size() - 1; k >= 0; --k) {
            ArquivoDoCheckpoint& a = checkpoint.arquivos[selecionados[k]];
            // What has to be on the disk now: the file as the turn left it and, if a destination
            // with a known digest was recorded, that one too. Both go back to the same
            // before-state.
            QList<QPair<QString, QString>> checagens{{a.caminho, a.hashDepois}};
            if (!a.caminhoDestino.isEmpty() && !a.hashDestinoDepois.isEmpty())
                checagens << qMakePair(a.caminhoDestino, a.hashDestinoDepois);
            for (const auto& ch : checagens)
                co_await validarAlvo(acesso, normalizado(ch.first));
            if (a.modoDepoisPosix) co_await conferirModo(acesso, a.caminho, a.modoDepoisPosix);
            try {
                // The before bytes are proven against `hashAntes` now, before anything is
                // written, and read again (and proven again) as their file is written: the
                // batch does not hold them meanwhile.
                Checkpoints::antes(a);
                // Holds no bytes on purpose, only whether the file should exist. They are fetched
                // by `buscarAntes`, and `estadoAntes()` gives the digest they must have.
                const EstadoDoArquivo alvo{{}, a.existia};
                std::function<QCoro::Task<QByteArray>()> buscarAntes;
                if (a.existia)
                    buscarAntes = [a]() -> QCoro::Task<QByteArray> {
                        co_return Checkpoints::lerLocalLimitado(Checkpoints::snapshot(a));
                    };
                for (const auto& [caminho, esperado] : checagens) {
                    EstadoDoArquivo atual = co_await lerAtual(acesso, caminho);
                    const QString hashAtual = hashEstado(atual);
                    if (opcoes.lerAtual) {
                        const EstadoDoArquivo testemunha = co_await opcoes.lerAtual(caminho);
                        validarContexto(acesso);
                        if (testemunha.bytes.size() > kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
                        // The caller's own view of the file must agree with what was read here. If
                        // the two differ the path is in conflict, and the loop goes on so that all
                        // conflicts are reported together.
                        if (hashEstado(testemunha) != hashAtual) {
                            conflitos << caminho;
                            continue;
                        }
                    }
                    const QString id = identidadeDoCaminho(caminho);
                    // Planned only if the file is as the turn left it and no other entry has
                    // claimed the path. Otherwise it joins the conflicts, and a single one stops
                    // the whole restore.
                    if (hashAtual == esperado && !planejadas.contains(id)) {
                        planejadas << id;
                        // Has to come before `atual` is copied into the change, because it may
                        // move the bytes to disk and clear them. The digest was already taken
                        // above.
                        auto buscarAtual = rollback.guardar(atual);
                        trocas << TrocaDoCheckpoint{caminho,    atual,           alvo,
                                                    hashAtual,  a.estadoAntes(), std::move(buscarAtual),
                                                    buscarAntes};
                        // The file itself should have the mode the turn left, whereas the
                        // destination is expected to have the one from before.
                        const std::optional<int> esperadoModo =
                            mesmoCaminho(caminho, a.caminho) ? a.modoDepoisPosix : a.modoAntesPosix;
                        if (esperadoModo) modosAtuais.insert(caminho, *esperadoModo);
                        if (mapa && a.modoAntesPosix) mapa->insert(caminho, *a.modoAntesPosix);
                    } else {
                        conflitos << caminho;
                    }
                }
            } catch (const LeituraDoCheckpointExcedida&) {
                throw;
            } catch (const std::exception& e) {
                validarContexto(acesso);
                // Nothing was written up to here, so the error is noted on this entry and returned
                // as the only failure. Content over the limit is thrown on to the caller instead.
                a.erro = mensagemDe(e);
                co_return ResultadoDeRestauracao{{}, {}, {a.erro}};
            }
        }
        if (!conflitos.isEmpty()) {
            // No file was touched. The paths go back to the caller, and no entry is marked as
            // restored.
            checkpoint.estado = u"conflito"_qs;
            co_return ResultadoDeRestauracao{{}, conflitos, {}};
        }
        checkpoint.estado = u"restaurando"_qs;
        std::optional<QHash<QString, int>> modosAlvo;
        if (mapa) {
            modosAlvo = QHash<QString, int>{};
            // Cut down to the files being changed, since `aplicarTrocas` refuses a mode for any
            // path outside its batch.
            for (const TrocaDoCheckpoint& t : trocas)
                if (mapa->contains(t.caminho)) modosAlvo->insert(t.caminho, mapa->value(t.caminho));
        }
        QString falha;
        try {
            const QList<QPair<QString, QString>> nenhuma;
            co_await aplicarTrocas(acesso, trocas, modosAtuais, modosAlvo, opcoes.antesDeRestaurar, nenhuma);
        } catch (const LeituraDoCheckpointExcedida& e) {
            falha = e.mensagem();
        } catch (const std::exception& e) {
            falha = mensagemDe(e);
        }
        validarContexto(acesso);
        if (!falha.isEmpty()) {
            // The batch failed as a whole, so each selected file gets the same message, and none
            // is marked as restored.
            checkpoint.estado = u"parcial"_qs;
            for (qsizetype i : selecionados)
                checkpoint.arquivos[i].erro = falha;
            co_return ResultadoDeRestauracao{{}, {}, {falha}};
        }
        ResultadoDeRestauracao r;
        for (qsizetype i : selecionados) {
            ArquivoDoCheckpoint& a = checkpoint.arquivos[i];
            // The destination was put back too, so its digest becomes that of the before-state.
            // Keeping the old one would make `mudou` compare against content that is no longer
            // there.
            a.hashDestinoDepois =
                a.caminhoDestino.isEmpty() || a.hashDestinoDepois.isEmpty() ? QString() : a.estadoAntes();
            a.restaurado = true;
            a.revisao = u"rejeitada"_qs;
            a.trechosAceitos.clear();
            a.erro.clear();
            r.restaurados << a.caminho;
        }
        atualizarEstadoDoTurno(checkpoint);
        co_return r;
    };
    // The action refers to locals of this coroutine, which stay alive because the result is
    // awaited here.
    co_return co_await exclusivo<ResultadoDeRestauracao>(std::move(acao));
}
