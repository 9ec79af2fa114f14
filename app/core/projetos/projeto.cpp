/*
 * Describes where a project lives, derives its identity, resolves paths against it and keeps the
 * catalogue of current, recent and known projects. carregar fills the catalogue from the store;
 * the methods that change it edit the copies held in those three places and end in _mudou, which
 * signals and saves. Saves run in the background, and gravacoesFeitas waits for them. Since an
 * account can change during a wait, coroutines compare the account or a generation counter before
 * they go on. Relative paths go through resolver, which picks the project, resolves the text and
 * then applies the zone's fence.
 */
#include "core/projetos/projeto.h"

#include "core/base/erros.h"
#include "plataforma/pastas.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/git_do_projeto.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Any value other than "ssh" or "rede", a missing one included, reads as "local".
QString ondeDe(const Json& o) {
    const QString onde = texto(o, "onde");
    return onde == u"ssh" || onde == u"rede" ? onde : QStringLiteral("local");
}

// A missing or null port is 22 and a fraction is cut, so 2222.9 gives 2222. A port written as text
// throws, which carregar treats as an unreadable record.
int portaDe(const Json& o) {
    const Json* v = json::campo(o, "porta");
    if (!v || v->is_null()) return 22;
    if (!v->is_number()) throw ErroDeArgumento(QStringLiteral("porta inválida"));
    if (v->is_number_float()) return static_cast<int>(std::trunc(v->get<double>()));
    return static_cast<int>(v->get<qint64>());
}

} // namespace

// The NUL between fields keeps neighbours apart: owner "ab" with path "c" must not hash like owner
// "a" with path "bc". User and host ignore case, while the path keeps it. The name and nickname
// are left out, so renaming keeps the identity. Vault names are built from this hash, so another
// field order or separator would lose the secrets already stored under them.
QString Projeto::identidadeEstavel() const {
    const QChar nul(u'\0');
    QString partes;
    if (remoto())
        partes = u"ssh"_s + nul + usuario.trimmed().toLower() + nul + host.trimmed().toLower() + nul +
                 QString::number(porta) + nul + caminho.trimmed();
    else
        partes = (naRede() ? u"rede"_s : u"local"_s) + nul + dono.trimmed() + nul + caminho.trimmed();
    return sha256(partes);
}

// Tells apart SSH users that differ only in case, which identidadeEstavel merges. A lower-case
// user keeps the stable hash as it is; "Dev" gets a second hash over that one plus the exact
// spelling.
QString Projeto::identidadeNoCatalogo() const {
    const QString usuarioLimpo = usuario.trimmed();
    if (remoto() && usuarioLimpo != usuarioLimpo.toLower())
        return sha256(identidadeEstavel() + QChar(u'\0') + usuarioLimpo);
    return identidadeEstavel();
}

// Built on the stable identity, so "Dev" and "dev" on the same host, port and path share one
// reference; referenciaSshAmbigua detects that case.
QString Projeto::referenciaCofreSsh() const {
    return u"ssh-"_s + identidadeEstavel();
}

QString Projeto::rotulo() const {
    const QString visivel = projeto::nomeVisivel(*this);
    return remoto() ? visivel + u" — "_s + usuario + u'@' + host : visivel;
}

namespace {

// The fields the stored and the synced forms share, written in their fixed order.
Json jsonDoLugar(const Projeto& p) {
    Json o = Json::object();
    o["nome"] = json::utf8(p.nome);
    o["caminho"] = json::utf8(p.caminho);
    o["onde"] = json::utf8(p.remoto() || p.naRede() ? p.onde : u"local"_s);
    o["host"] = json::utf8(p.host);
    o["usuario"] = json::utf8(p.usuario);
    o["porta"] = p.porta;
    if (!p.dono.isEmpty()) o["dono"] = json::utf8(p.dono);
    return o;
}

} // namespace

// The complete form, access key included; textoGravado takes "ficha" out again before the lists
// are saved. Optional fields are written only when they hold something, so a reader sees them as
// absent rather than empty.
Json Projeto::toJson() const {
    Json o = jsonDoLugar(*this);
    if (!chave.isEmpty()) o["chave"] = json::utf8(chave);
    if (!ficha.isEmpty()) o["ficha"] = json::utf8(ficha);
    if (naRede() && !impressao.isEmpty()) o["impressao"] = json::utf8(impressao);
    if (!apelido.trimmed().isEmpty()) o["apelido"] = json::utf8(apelido.trimmed());
    if (!remoto() && !naRede() && pastaEstado) o["pasta_estado"] = pastaEstado->toJson();
    return o;
}

namespace {

// The fields the stored and the synced forms share: where the project lives and whose it is.
Projeto lugarDe(const Json& entrada) {
    Projeto p;
    p.nome = texto(entrada, "nome");
    p.caminho = texto(entrada, "caminho");
    p.onde = ondeDe(entrada);
    p.host = texto(entrada, "host");
    p.usuario = texto(entrada, "usuario");
    p.porta = portaDe(entrada);
    p.dono = texto(entrada, "dono");
    return p;
}

} // namespace

// Throws when the port is not a number or a nested value cannot be read. An empty name is accepted
// here and filtered later by the code that fills the known list.
Projeto Projeto::fromJson(const Json& entrada) {
    Projeto p = lugarDe(entrada);
    p.chave = texto(entrada, "chave");
    p.ficha = texto(entrada, "ficha");
    if (p.naRede()) p.impressao = texto(entrada, "impressao");
    p.apelido = texto(entrada, "apelido");
    if (const Json* e = json::campo(entrada, "pasta_estado")) p.pastaEstado = EstadoDaPasta::fromJson(*e);
    return p;
}

Projetos::Projetos(AnfitriaoDosProjetos& anfitriao) : _anfitriao(anfitriao) {}

QString Projetos::esteAparelho() {
    // Read once per process. The name is used as the owner of local projects and so enters their
    // identity; it must not change between two calls.
    static const QString nome = QSysInfo::machineHostName().trimmed();
    return nome;
}

// The form for other devices leaves out chave, ficha and impressao. A local folder's state goes
// along only when an owner says which device it was observed on.
Json Projeto::toSyncJson() const {
    Json o = jsonDoLugar(*this);
    if (!apelido.trimmed().isEmpty()) o["apelido"] = json::utf8(apelido.trimmed());
    if (!remoto() && !naRede() && !dono.isEmpty() && pastaEstado) o["pasta_estado"] = pastaEstado->toJson();
    // Only the name under which this device keeps the secret.
    if (remoto()) o["credencial_ref"] = json::utf8(referenciaCofreSsh());
    return o;
}

Projeto Projeto::fromSyncJson(const Json& entrada) {
    Projeto p = lugarDe(entrada);
    p.apelido = texto(entrada, "apelido");
    // Tests the raw field, not p.onde: ondeDe turns a missing or unknown value into "local", and
    // such a record must not bring in a folder state.
    if (texto(entrada, "onde") == u"local" && !p.dono.trimmed().isEmpty())
        if (const Json* e = json::campo(entrada, "pasta_estado")) p.pastaEstado = EstadoDaPasta::fromJson(*e);
    return p;
}

namespace projeto {

// Rejects a drive letter followed by a slash, such as "C:\x" or "C:/x", and a path that begins
// with two backslashes. An empty path is accepted.
bool caminhoCompativelComPlataforma(const QString& caminho) {
    static const QRegularExpression windows(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    return caminho.trimmed().isEmpty() || !windows.match(caminho).hasMatch();
}

bool caminhoPareceWindows(const QString& caminho) {
    return nucleo::grafiaDe(caminho) == nucleo::Grafia::windows;
}

bool hospedadoNaNuvem(const Projeto& p) {
    return p.remoto() && p.dono.trimmed().toLower() == u"lumora";
}

QString nomeVisivel(const Projeto& p) {
    return p.apelido.trimmed().isEmpty() ? p.nome : p.apelido.trimmed();
}

// The cloud test comes first because a cloud project also has an owner, whose raw name would
// otherwise be shown.
QString hostRotulo(const Projeto& p) {
    if (hospedadoNaNuvem(p)) return QStringLiteral("Nuvem");
    if (!p.dono.trimmed().isEmpty()) return p.dono.trimmed();
    return QStringLiteral("Este aparelho");
}

// Gives an ownerless local project this host as its owner, but only if its folder was seen here
// and its path suits the platform. Otherwise a record that came from another device would be
// claimed by this one.
Projeto carimbarDonoDeProjetoLocalLegado(const QString& host, bool pastaPresente, Projeto p) {
    if (p.onde == u"local" && p.dono.isEmpty() && !host.trimmed().isEmpty() && pastaPresente &&
        caminhoCompativelComPlataforma(p.caminho))
        p.dono = host.trimmed();
    return p;
}

void conferirCaminhoSemLinks(const QString& caminho, const std::optional<Projeto>& projeto) {
    if (projeto && projeto->naRede()) return;
    if (projeto && projeto->remoto()) throw ErroDeEstado(QStringLiteral("Sem conexão com o servidor."));
    // The path is made absolute and its ".." folded as text first, so the loop meets plain names
    // only. For "/a/b/c" it tests "/a", "/a/b" and "/a/b/c"; testing just the last would miss a
    // link higher up. Parts that do not exist yet are no links and pass.
    const QString absoluto = QDir::cleanPath(QDir(caminho).absolutePath());
    QString atual;
    for (const QString& parte : absoluto.split(u'/', Qt::SkipEmptyParts)) {
        atual += u'/' + parte;
        if (QFileInfo(atual).isSymLink())
            throw ErroDeEstado(QStringLiteral("Checkpoint bloqueado: caminho com link simbólico."));
    }
}

namespace {

// "//server/x" is a network path in Windows but an ordinary absolute path elsewhere, so it counts
// only when the caller sets duasBarras, which it does for a Windows root.
bool windowsComBarras(const QString& t, bool duasBarras) {
    static const QRegularExpression unidade(QStringLiteral(R"(^[A-Za-z]:[\\/])"));
    return unidade.match(t).hasMatch() || t.startsWith(u"\\\\") || (duasBarras && t.startsWith(u"//"));
}

// Folds "." and ".." of a path in one style; an absolute path never climbs above its root.
QString normalizar(const QString& caminho, bool windows) {
    // The caller must already have turned the separators into this style: with the other kind, the
    // whole path would be one single part.
    const QChar sep = windows ? u'\\' : u'/';
    QString prefixo;
    QString resto = caminho;
    if (windows) {
        if (resto.startsWith(u"\\\\")) {
            prefixo = u"\\\\"_s;
            resto = resto.mid(2);
        } else if (resto.size() >= 2 && resto[1] == u':') {
            // The drive stays in the prefix, outside the parts, so no ".." can remove it. "C:x"
            // keeps its form without a separator.
            prefixo = resto.left(2);
            resto = resto.mid(2);
            if (resto.startsWith(sep)) {
                prefixo += sep;
                resto = resto.mid(1);
            }
        } else if (resto.startsWith(sep)) {
            prefixo = sep;
            resto = resto.mid(1);
        }
    } else if (resto.startsWith(u'/')) {
        prefixo = u"/"_s;
        resto = resto.mid(1);
    }
    const bool absoluto = !prefixo.isEmpty();
    QStringList partes;
    for (const QString& parte : resto.split(sep, Qt::SkipEmptyParts)) {
        if (parte == u".") continue;
        if (parte == u"..") {
            // "/a/../../b" gives "/b" because the extra ".." is dropped at the root; "a/../../b"
            // gives "../b" because a relative path must keep the climb.
            if (!partes.isEmpty() && partes.last() != u"..")
                partes.removeLast();
            else if (!absoluto)
                partes << parte;
            continue;
        }
        partes << parte;
    }
    const QString corpo = partes.join(sep);
    // When everything cancels out, the result is the root itself or ".", not an empty text that
    // would read as no path.
    if (corpo.isEmpty()) return absoluto ? prefixo : u"."_s;
    return prefixo + corpo;
}

} // namespace

QString resolverCaminhoDoProjeto(const QString& caminhoDado, const QString& raiz,
                                 const std::function<bool(const QString&)>& pastaExiste, bool porIA) {
    // Works on text alone apart from the pastaExiste callback. An absolute path comes back
    // normalized even when it lies outside the root, and ".." can climb out of it too, so a caller
    // that needs containment has to check the result.
    const QString caminho = caminhoDado.trimmed();
    const bool raizWindows = windowsComBarras(raiz, false);
    const bool caminhoWindows = windowsComBarras(caminho, raizWindows);
    // The path's own style wins over the root's: "/x" stays a slash path even under a Windows
    // root, and only a path with no clear style takes the root's.
    const bool windows = caminhoWindows ? true : caminho.startsWith(u'/') ? false : raizWindows;
    const QChar sep = windows ? u'\\' : u'/';
    if (caminhoWindows) {
        QString t = caminho;
        t.replace(u'/', u'\\');
        return normalizar(t, true);
    }
    QString t = caminho;
    // From here on the path is handled with slashes, so a backslash is taken as a separator even
    // under a slash root: "src\a.c" becomes "src/a.c".
    t.replace(u'\\', u'/');
    if (t.isEmpty()) return raiz.isEmpty() ? QString() : normalizar(raiz, windows);
    // Turning the slashes back matters for a path with a single leading backslash under a Windows
    // root: it became "/x" above and must be normalized as "\x".
    if (t.startsWith(u'/') || raiz.isEmpty())
        return normalizar(windows ? QString(t).replace(u'/', sep) : t, windows);
    static const QRegularExpression pontoBarra(QStringLiteral("^\\./+"));
    // The pattern is anchored, so one pass removes one "./"; "././a" takes two. It has to go
    // before the first segment is compared with the root's name.
    while (pontoBarra.match(t).hasMatch())
        t.remove(pontoBarra);
    const QString raizNormal = normalizar(raiz, windows);
    // A model often repeats the project folder in its paths. Under "/w/app", "app/src/a.c" becomes
    // "/w/app/src/a.c" unless "/w/app/app" exists, in which case the path is taken literally. The
    // slash is required, so a bare "app" still means a child of that name, while "app/" means the
    // root.
    if (porIA && pastaExiste && t.indexOf(u'/', 1) > 0) {
        const QString segmento = t.left(t.indexOf(u'/'));
        const QString ultimo = raizNormal.section(sep, -1, -1, QString::SectionSkipEmpty);
        const bool igual = windows ? segmento.compare(ultimo, Qt::CaseInsensitive) == 0 : segmento == ultimo;
        if (igual && !pastaExiste(normalizar(raizNormal + sep + segmento, windows))) {
            t = t.mid(segmento.size());
            while (t.startsWith(u'/'))
                t.remove(0, 1);
        }
    }
    if (windows) t.replace(u'/', u'\\');
    return normalizar(raizNormal + sep + t, windows);
}

} // namespace projeto

// SSH and network projects count as usable from here whatever their owner. A local one is judged
// by its owner and, if it has none, by whether its path suits this platform.
bool Projetos::daquiMesmo(const Projeto& projeto) const {
    if (projeto.remoto() || projeto.naRede()) return true;
    if (!projeto.dono.trimmed().isEmpty()) return projeto.dono.trimmed() == esteAparelho();
    return projeto::caminhoCompativelComPlataforma(projeto.caminho);
}

namespace {

constexpr char16_t kSoPastasDaSinapse[] = u"A Zerudad só usa pastas locais liberadas.";
constexpr char16_t kPastaSumiu[] = u"A pasta do projeto não existe mais: ";

// Whether a path lies in (or is) one of the companion's folders, its links followed and
// staying there (a path not there yet is judged by its nearest existing folder).
bool naCercaDaZona(const Zona& zona, const QString& caminho) {
    const QString absoluto = QDir::cleanPath(QDir(caminho).absolutePath());
    for (const QString& pasta : zona.cercaDaSinapse.value_or(QStringList{})) {
        if (pasta.isEmpty()) continue;
        // ForaDaCerca from one folder only rules out that folder, so the loop goes on to the next.
        // Other exceptions pass through to the caller.
        try {
            if (nucleo::Cerca(pasta).contem(absoluto)) return true;
        } catch (const nucleo::ForaDaCerca&) {
        }
    }
    return false;
}

bool mesmaIdentidade(const Projeto& a, const Projeto& b) {
    return a.identidadeNoCatalogo() == b.identidadeNoCatalogo();
}

} // namespace

// ---- Storage

QString Projetos::nomeDaFichaNoCofre(const Projeto& projeto) {
    // The identity covers owner and path, so a network folder whose owner or path changes looks
    // for its key under another name.
    return u"ficha_pasta_rede-"_s + projeto.identidadeNoCatalogo();
}

QString Projetos::textoGravado() const {
    // The access key is kept in the vault, so the preference text must not carry it; carregar puts
    // it back into the copies.
    const auto semFicha = [](const Projeto& p) {
        Json j = p.toJson();
        j.erase("ficha");
        return j;
    };
    Json o = Json::object();
    o["atual"] = _atual ? semFicha(*_atual) : Json(nullptr);
    Json recentes = Json::array();
    for (const Projeto& p : _recentes.mid(0, maxRecentes))
        recentes.push_back(semFicha(p));
    o["recentes"] = std::move(recentes);
    Json conhecidos = Json::array();
    for (const Projeto& p : _conhecidos)
        conhecidos.push_back(semFicha(p));
    o["conhecidos"] = std::move(conhecidos);
    return json::texto(o);
}

void Projetos::_mudou() {
    // Listeners hear of the change before any write starts, and also when nothing can be saved
    // because the preferences are not loaded yet.
    Q_EMIT mudou();
    Store& store = _anfitriao.store();
    if (!store.preferenciasCarregadas()) return;
    // The access keys first: a list that names a network folder finds its key in the vault.
    for (const Projeto& p : _candidatos())
        if (p.naRede() && !p.ficha.isEmpty() && _fichasGravadas.value(nomeDaFichaNoCofre(p)) != p.ficha) {
            // Noted before the write ends, so another change made meanwhile does not queue the
            // same key again.
            _fichasGravadas.insert(nomeDaFichaNoCofre(p), p.ficha);
            _acompanhar(store.gravarSegredo(nomeDaFichaNoCofre(p), p.ficha));
        }
    // The store takes the new text at once (later reads see it); the file write follows, and
    // a later save never lands before an earlier one.
    _acompanhar([](QCoro::Task<bool> escrita) -> QCoro::Task<> {
        // The store reports a refusal as false; throwing sends it down the same path as a write
        // that fails with an exception.
        if (!co_await std::move(escrita)) throw ErroDeEstado(u"nao gravei a preferencia projetos"_s);
    }(store.setProjetos(textoGravado())));
}

// Starts a write without waiting for it and adds a future to _pendentes that ends with it.
// Finished futures are removed here, so the list does not grow with each save.
void Projetos::_acompanhar(QCoro::Task<> escrita) {
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    _pendentes.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    _pendentes << promessa->future();
    assincrono::soltar(
        [](QCoro::Task<> escrita, std::shared_ptr<QPromise<void>> promessa) -> QCoro::Task<> {
            // The destructor ends the future when the write throws as well; otherwise
            // gravacoesFeitas would wait forever. The error is not passed on through the future,
            // so the end of that wait does not prove that the data was saved.
            struct Fim {
                std::shared_ptr<QPromise<void>> p;
                ~Fim() { p->finish(); }
            } fim{std::move(promessa)};
            // The write and the promise are parameters, not captures: the lambda object is gone
            // after the statement, while the coroutine's parameters live in its frame until it
            // ends.
            co_await std::move(escrita);
        }(std::move(escrita), std::move(promessa)),
        u"[projetos] nao gravei a lista: "_s);
}

QCoro::Task<> Projetos::gravacoesFeitas() {
    // A copy, because _pendentes can change during the waits. Writes queued after this point are
    // not waited for.
    const QList<QFuture<void>> pendentes = _pendentes;
    for (const QFuture<void>& f : pendentes)
        if (!f.isFinished()) co_await f;
}

QCoro::Task<> Projetos::carregar() {
    // With no stored text the lists stay as they are. Otherwise damage in the text empties the
    // recents and the current project but keeps each readable record among the known ones.
    const std::optional<QString> guardado = _anfitriao.store().projetos();
    if (!guardado) co_return;
    QList<Projeto> recentes;
    std::optional<Projeto> atual;
    bool falhou = false;
    const std::optional<Json> o = json::tentarLer(*guardado);
    // `estrito` decides about an entry that is no object: in "recentes" it discredits the lists,
    // in "conhecidos" it is skipped. A record that throws discredits them in both.
    const auto lerLista = [&](const char* chave, bool estrito, const std::function<void(Projeto)>& usar) {
        const Json* lista = o ? json::campo(*o, chave) : nullptr;
        if (!lista || lista->is_null()) return;
        if (!lista->is_array()) {
            falhou = true;
            return;
        }
        for (const Json& e : *lista) {
            if (!e.is_object()) {
                if (estrito) falhou = true;
                continue;
            }
            try {
                usar(Projeto::fromJson(e));
            } catch (const std::exception&) {
                // One unreadable record: the lists are not trusted, but the other records
                // stay known, so the next save does not lose them.
                falhou = true;
            }
        }
    };
    if (!o || !o->is_object()) {
        falhou = true;
    } else {
        lerLista("recentes", true, [&](Projeto p) { recentes << std::move(p); });
        lerLista("conhecidos", false, [&](Projeto p) {
            if (p.nome.trimmed().isEmpty()) return;
            // Known projects are unique by name; of two stored records with one name, the later
            // takes the place of the earlier.
            for (Projeto& c : _conhecidos)
                if (c.nome == p.nome) {
                    c = std::move(p);
                    return;
                }
            _conhecidos << std::move(p);
        });
        // An "atual" that is null or no object means that no project is open and does not count as
        // damage.
        if (const Json* a = json::campo(*o, "atual"); a && a->is_object()) {
            try {
                atual = Projeto::fromJson(*a);
            } catch (const std::exception&) {
                falhou = true;
            }
        }
    }
    // Done before the verdict below, so clearing _recentes does not lose the records that could be
    // read.
    for (const Projeto& p : recentes)
        _lembrar(p);
    if (falhou) {
        _recentes.clear();
        _atual.reset();
    } else {
        _recentes = recentes;
        _atual = atual;
    }
    // The access keys of network folders come back from the vault.
    const qint64 geracao = _geracao;
    QHash<QString, QString> fichas;
    for (const Projeto& p : _candidatos()) {
        if (!p.naRede() || !p.ficha.isEmpty()) continue;
        const QString nome = nomeDaFichaNoCofre(p);
        // One folder can sit in all three places, and one vault read serves all its copies. A
        // failed read is not noted, so the next copy tries again.
        if (fichas.contains(nome)) continue;
        try {
            fichas.insert(nome, (co_await _anfitriao.store().lerSegredo(nome)).value_or(QString()));
        } catch (const std::exception& e) {
            depuracao::escrever(u"[projetos] nao li a ficha de uma pasta em rede: "_s +
                                QString::fromUtf8(e.what()));
        }
        // esquecerTudo raised the counter during the wait: the keys read so far belong to lists
        // that were dropped.
        if (_geracao != geracao) co_return;
    }
    // Marks these keys as stored already, so the next _mudou does not write them again.
    for (auto it = fichas.cbegin(); it != fichas.cend(); ++it)
        if (!it.value().isEmpty()) _fichasGravadas.insert(it.key(), it.value());
    const auto devolver = [&](Projeto& p) {
        // Only empty keys are filled, so one that arrived during the vault reads is kept.
        if (p.naRede() && p.ficha.isEmpty()) p.ficha = fichas.value(nomeDaFichaNoCofre(p));
    };
    for (Projeto& p : _recentes)
        devolver(p);
    for (Projeto& p : _conhecidos)
        devolver(p);
    if (_atual) devolver(*_atual);
}

// Matches by name, not identity: a project of the same name elsewhere replaces the record without
// moving it. New names go to the end, and past maxConhecidos the one at the front is dropped.
void Projetos::_lembrar(const Projeto& projeto) {
    if (projeto.nome.trimmed().isEmpty()) return;
    for (Projeto& c : _conhecidos)
        if (c.nome == projeto.nome) {
            c = projeto;
            return;
        }
    _conhecidos << projeto;
    if (_conhecidos.size() > maxConhecidos) _conhecidos.removeFirst();
}

// Matches by identity, so two projects with one name at different places can both stay among the
// recents; registrar, in contrast, removes by name.
void Projetos::_porNaFrente(const Projeto& projeto) {
    _recentes.removeIf([&](const Projeto& p) { return mesmaIdentidade(p, projeto); });
    _recentes.prepend(projeto);
    if (_recentes.size() > maxRecentes) _recentes.resize(maxRecentes);
}

// Stamps the addition in seconds, later than any recorded deletion of that name. With both at 100
// the stamp becomes 101, so adding a project again in the same second, or with a clock that runs
// behind, still beats the deletion.
void Projetos::_carimbarAdicao(const QString& nome) {
    Store& store = _anfitriao.store();
    if (!store.preferenciasCarregadas()) return;
    const qint64 agora = relogio::agoraMs() / 1000;
    const qint64 apagado = store.projetosApagados().value(nome, 0);
    MapaDeInteiros em = store.projetosEm();
    em.insert(nome, agora > apagado ? agora : apagado + 1);
    _acompanhar([](QCoro::Task<bool> escrita) -> QCoro::Task<> {
        if (!co_await std::move(escrita)) throw ErroDeEstado(u"nao gravei a preferencia projetos_em"_s);
    }(store.setProjetosEm(std::move(em))));
}

// ---- Look-ups

QList<Projeto> Projetos::_candidatos() const {
    // Current, then recent, then known, repeats included. Look-ups that take the first match
    // depend on this order.
    QList<Projeto> r;
    if (_atual) r << *_atual;
    r << _recentes << _conhecidos;
    return r;
}

// One project per name, the first seen. Recents come first, so their copy wins over a known or
// current one of the same name.
QList<Projeto> Projetos::todos() const {
    QList<Projeto> ordem = _recentes;
    ordem << _conhecidos;
    if (_atual) ordem << *_atual;
    QList<Projeto> r;
    QSet<QString> vistos;
    for (const Projeto& p : ordem) {
        if (vistos.contains(p.nome)) continue;
        vistos.insert(p.nome);
        r << p;
    }
    return r;
}

std::optional<Projeto> Projetos::porNome(const QString& nome) const {
    const QString alvo = nome.trimmed();
    if (alvo.isEmpty()) return std::nullopt;
    if (_atual && _atual->nome == alvo) return _atual;
    for (const Projeto& p : _recentes)
        if (p.nome == alvo) return p;
    for (const Projeto& p : _conhecidos)
        if (p.nome == alvo) return p;
    return std::nullopt;
}

// One project per identity, ordered by first appearance. insert overwrites, so the copy returned
// is the last one met, that of the known list when it is there.
QList<Projeto> Projetos::comNome(const QString& nome) const {
    const QString alvo = nome.trimmed();
    QStringList ordem;
    QHash<QString, Projeto> porIdentidade;
    for (const Projeto& p : _candidatos()) {
        if (p.nome != alvo) continue;
        const QString id = p.identidadeNoCatalogo();
        if (!porIdentidade.contains(id)) ordem << id;
        porIdentidade.insert(id, p);
    }
    QList<Projeto> r;
    for (const QString& id : ordem)
        r << porIdentidade.value(id);
    return r;
}

// Two places under one name give none, so the caller does not act on the wrong one; porNome would
// take the first.
std::optional<Projeto> Projetos::porNomeUnico(const QString& nome) const {
    const QList<Projeto> achados = comNome(nome);
    return achados.size() == 1 ? std::optional<Projeto>(achados.first()) : std::nullopt;
}

QString Projetos::nomeDisponivel(const QString& nome) const {
    if (comNome(nome).isEmpty()) return nome;
    // With "site" and "site (2)" taken, the result is "site (3)".
    for (int n = 2;; ++n) {
        const QString candidato = nome + u" ("_s + QString::number(n) + u')';
        if (comNome(candidato).isEmpty()) return candidato;
    }
}

// Accepts a stable identity or a name, with or without "project:" in front (8 characters). Several
// copies of one project count once, but two catalogue identities give none, as happens when SSH
// users differ only in case.
std::optional<Projeto> Projetos::porIdentidade(const QString& identidade) const {
    QString alvo = identidade.trimmed();
    if (alvo.startsWith(u"project:")) alvo = alvo.mid(8);
    if (alvo.isEmpty()) return std::nullopt;
    QList<Projeto> ordem = _recentes;
    ordem << _conhecidos;
    if (_atual) ordem << *_atual;
    QStringList ids;
    QHash<QString, Projeto> achados;
    for (const Projeto& p : ordem) {
        if (p.identidadeEstavel() != alvo && p.nome != alvo) continue;
        const QString id = p.identidadeNoCatalogo();
        if (!achados.contains(id)) ids << id;
        achados.insert(id, p);
    }
    return ids.size() == 1 ? std::optional<Projeto>(achados.value(ids.first())) : std::nullopt;
}

std::optional<Projeto> Projetos::porConexaoSsh(const QString& host, const QString& nomePreferido, int porta,
                                               const QString& usuario) const {
    std::optional<Projeto> primeiro;
    for (const Projeto& p : _candidatos()) {
        // The host ignores case while the user must match exactly. A project with the preferred
        // name wins at once; failing that, the first match in _candidatos order is used.
        if (!p.remoto() || p.host.trimmed().toLower() != host.trimmed().toLower() || p.usuario != usuario ||
            p.porta != porta)
            continue;
        if (p.nome == nomePreferido) return p;
        if (!primeiro) primeiro = p;
    }
    return primeiro;
}

bool Projetos::referenciaSshAmbigua(const Projeto& projeto) const {
    const QString ref = projeto.referenciaCofreSsh();
    const QString id = projeto.identidadeNoCatalogo();
    for (const Projeto& p : _candidatos())
        if (p.remoto() && p.referenciaCofreSsh() == ref && p.identidadeNoCatalogo() != id) return true;
    return false;
}

// ---- Changes

void Projetos::registrar(Projeto projeto) {
    // Removes by name, so a project that moved replaces its old record instead of standing beside
    // it.
    _recentes.removeIf([&](const Projeto& p) { return p.nome == projeto.nome; });
    _recentes.prepend(projeto);
    if (_recentes.size() > maxRecentes) _recentes.resize(maxRecentes);
    _lembrar(projeto);
    // The open project is a copy of its own and would go on showing the old data.
    if (_atual && _atual->nome == projeto.nome) _atual = projeto;
    _mudou();
}

// The addition stamp is written and waited for before the project enters the lists. The account is
// compared after both waits: a change in the first abandons the registration, one in the second
// only withholds the mirror request.
QCoro::Task<> Projetos::registrarSemAbrir(Projeto projeto) {
    Store& store = _anfitriao.store();
    const QString conta = store.preferenciasCarregadas() ? store.contaLocal() : QString();
    _carimbarAdicao(projeto.nome);
    co_await gravacoesFeitas();
    // The store is asked for again, since the one held before the wait may no longer be the
    // current one.
    if ((_anfitriao.store().preferenciasCarregadas() ? _anfitriao.store().contaLocal() : QString()) != conta)
        co_return;
    _porNaFrente(projeto);
    _lembrar(projeto);
    _mudou();
    co_await gravacoesFeitas();
    if ((_anfitriao.store().preferenciasCarregadas() ? _anfitriao.store().contaLocal() : QString()) == conta)
        Q_EMIT espelhoPedido();
}

// Every project given is remembered, even those past maxRecentes that the recents leave out.
void Projetos::substituirRecentes(const QList<Projeto>& projetos) {
    for (const Projeto& p : projetos)
        _lembrar(p);
    _recentes = projetos.mid(0, maxRecentes);
    _mudou();
}

std::optional<Projeto> Projetos::atual() const {
    return _atual;
}

void Projetos::irPara(const QString& nome) {
    const QString alvo = nome.trimmed();
    // Compares names only, so nothing is saved when that project is open already, or when a blank
    // name arrives with none open. A name found in neither list closes the current project.
    if ((_atual ? _atual->nome : QString()) == alvo) return;
    _atual.reset();
    if (!alvo.isEmpty()) {
        for (const Projeto& p : _recentes)
            if (p.nome == alvo) {
                _atual = p;
                break;
            }
        if (!_atual)
            for (const Projeto& p : _conhecidos)
                if (p.nome == alvo) {
                    _atual = p;
                    break;
                }
    }
    _mudou();
}

void Projetos::fechar() {
    _atual.reset();
    _mudou();
}

void Projetos::abrir(Projeto projeto) {
    // The owner is part of a local project's identity, so it is filled in before the project
    // enters any list; set later, the copies would no longer match each other.
    if (!projeto.remoto() && !projeto.naRede() && projeto.dono.trimmed().isEmpty()) {
        projeto.onde = u"local"_s;
        projeto.dono = esteAparelho();
    }
    _atual = projeto;
    _carimbarAdicao(projeto.nome);
    _porNaFrente(projeto);
    _lembrar(projeto);
    _mudou();
    // The signals come after the lists and the save request, so a listener that reads the
    // catalogue already finds the project there.
    Q_EMIT espelhoPedido();
    Q_EMIT aberto(projeto.nome);
    // A trash made before its repository learned to leave it out of commits.
    if (!projeto.remoto() && !projeto.naRede() &&
        QFileInfo(projeto.caminho + u'/' + git_do_projeto::pastaDaLixeira()).isDir())
        assincrono::soltar(git_do_projeto::deixarLixeiraForaDoGit(projeto.caminho), u"[lixeira] "_s);
}

QCoro::Task<> Projetos::renomearConexao(Projeto projeto, QString apelido) {
    const QString limpo = apelido.trimmed();
    // Counts UTF-16 units after trimming: 60 pass and 61 throw. An empty nickname is allowed and
    // brings the project's own name back through nomeVisivel.
    if (limpo.size() > 60) throw ErroDeArgumento(u"Apelido muito longo (máximo 60 caracteres)."_s);
    const QString id = projeto.identidadeEstavel();
    bool achou = false;
    // Uses the stable identity, so copies whose SSH user differs only in case are renamed
    // together.
    const auto renomear = [&](Projeto& p) {
        if (p.identidadeEstavel() != id) return false;
        p.apelido = limpo;
        return true;
    };
    for (Projeto& p : _recentes)
        achou |= renomear(p);
    for (Projeto& p : _conhecidos)
        achou |= renomear(p);
    // The current copy is renamed inside this condition, so its test has to stand first: with
    // achou in front, a hit in the lists would skip it.
    if (!(_atual && renomear(*_atual)) && !achou)
        throw ErroDeEstado(u"Não achei essa conexão para renomear."_s);
    _mudou();
    co_await gravacoesFeitas();
}

void Projetos::esquecer(const Projeto& projeto) {
    // Name or identity is enough, so a different project that shares the name is forgotten too.
    const auto alvo = [&](const Projeto& p) { return mesmaIdentidade(p, projeto) || p.nome == projeto.nome; };
    const qsizetype antes = _recentes.size() + _conhecidos.size() + (_atual ? 1 : 0);
    _conhecidos.removeIf(alvo);
    if (_atual && alvo(*_atual)) _atual.reset();
    _recentes.removeIf(alvo);
    // An unchanged total means nothing matched, and then neither a save nor a mirror request
    // follows.
    if (_recentes.size() + _conhecidos.size() + (_atual ? 1 : 0) == antes) return;
    _mudou();
    Q_EMIT espelhoPedido();
}

void Projetos::esquecerTudo() {
    // Tells a carregar that is waiting for the vault to drop its result instead of filling keys
    // into the new lists.
    ++_geracao;
    _conferidasEm.clear();
    _conferencia.reset();
    _atual.reset();
    _recentes.clear();
    _conhecidos.clear();
    _mudou();
}

Projeto Projetos::normalizarDonoLocalLegado(const Projeto& projeto) const {
    // A folder that was never checked counts as not present, so its project gets no owner yet.
    const bool presente = projeto.pastaEstado && !projeto.pastaEstado->ausenteDesde;
    return projeto::carimbarDonoDeProjetoLocalLegado(esteAparelho(), presente, projeto);
}

namespace {

enum class Pasta { existe, falta, incerta };

// stat(2) tells a folder that is gone (ENOENT, ENOTDIR) from one it cannot reach now
// (permissions, I/O, a network mount that hangs up): only the first counts as missing.
Pasta olharPasta(const QString& caminho) {
    struct stat info {};
    const QByteArray nativo = QFile::encodeName(caminho);
    // Something that is there but is no folder, such as a file, counts as missing.
    if (::stat(nativo.constData(), &info) == 0) return S_ISDIR(info.st_mode) ? Pasta::existe : Pasta::falta;
    return errno == ENOENT || errno == ENOTDIR ? Pasta::falta : Pasta::incerta;
}

// A local project this device keeps: its owner is this device, or it has none and its
// path suits this platform.
bool localDesteAparelho(const Projeto& p, const QString& aparelho) {
    if (p.onde != u"local" || p.caminho.trimmed().isEmpty()) return false;
    if (!p.dono.trimmed().isEmpty()) return p.dono.trimmed() == aparelho;
    return projeto::caminhoCompativelComPlataforma(p.caminho);
}

} // namespace

std::optional<Projeto> Projetos::atual(const Zona& zona) const {
    // A fenced zone does not learn which project the person has open.
    if (zona.cercaDaSinapse) return std::nullopt;
    return atual();
}

void Projetos::definirAtual(std::optional<Projeto> projeto) {
    if (!projeto) {
        fechar();
        return;
    }
    // Set first so that registrar, which saves at the end, writes the project as the current one.
    // Unlike abrir, this neither stamps an addition nor asks for a mirror.
    _atual = *projeto;
    registrar(std::move(*projeto));
}

std::optional<Projeto> Projetos::resolverProjeto(const Zona& zona,
                                                 const std::optional<Projeto>& projeto) const {
    // Without a fence, a missing project falls back to the open one. With a fence it stays none,
    // and a project that is remote, on the network or outside the released folders is refused.
    if (!zona.cercaDaSinapse) return projeto ? projeto : atual();
    if (!projeto) return std::nullopt;
    if (projeto->remoto() || projeto->naRede() || !naCercaDaZona(zona, projeto->caminho))
        throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
    return projeto;
}

QString Projetos::resolver(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto,
                           bool porIA) const {
    const QString texto = caminho.trimmed();
    const std::optional<Projeto> alvo = resolverProjeto(zona, projeto);
    // A fenced zone without a project works from its first released folder; with none released
    // there is nothing to resolve against.
    if (zona.cercaDaSinapse && !alvo) {
        const QString raiz = pastaDeTrabalhoDe(zona, std::nullopt);
        if (raiz.isEmpty()) throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
        const QString resolvido = projeto::resolverCaminhoDoProjeto(texto, raiz);
        // A ".." may walk out of the released folder.
        if (!naCercaDaZona(zona, resolvido)) throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
        return resolvido;
    }
    if (!alvo) throw ErroDeEstado(QStringLiteral("Abra um projeto primeiro."));
    const QString raiz = alvo->caminho.trimmed();
    std::function<bool(const QString&)> pastaExiste;
    // If the root itself is no folder, the callback answers that everything exists. That stops the
    // removal of a repeated folder name, which would otherwise rest on a check that cannot tell.
    // Remote and network projects get no callback, as their files cannot be looked up on this
    // disk.
    if (!alvo->remoto() && !alvo->naRede())
        pastaExiste = [raiz](const QString& c) { return !QFileInfo(raiz).isDir() || QFileInfo::exists(c); };
    const QString resolvido = projeto::resolverCaminhoDoProjeto(texto, raiz, pastaExiste, porIA);
    // resolverProjeto judged the root only; an absolute path or a ".." can still lead out of it.
    if (zona.cercaDaSinapse && !naCercaDaZona(zona, resolvido))
        throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
    return resolvido;
}

QString Projetos::pastaDeTrabalhoDe(const Zona& zona, const std::optional<Projeto>& projeto) const {
    if (zona.cercaDaSinapse) {
        if (const std::optional<Projeto> p = resolverProjeto(zona, projeto)) return p->caminho;
        return zona.primeiraPastaDaCerca();
    }
    // A local folder that is gone raises an error, so work does not silently start in the home
    // folder. Projects that have no local folder to begin with do fall back to it.
    if (projeto && pastaSumiu(*projeto))
        throw ErroDeEstado(idioma::t(QString::fromUtf16(kPastaSumiu)) + projeto->caminho.trimmed());
    if (projeto && !projeto->remoto() && daquiMesmo(*projeto) && !projeto->caminho.trimmed().isEmpty() &&
        QFileInfo(projeto->caminho).isDir())
        return projeto->caminho;
    return pastas::inicio();
}

// Answers only for local projects kept here that have a path; for the others this disk says
// nothing about the folder.
bool Projetos::pastaSumiu(const Projeto& projeto) const {
    if (projeto.remoto() || projeto.naRede() || !daquiMesmo(projeto)) return false;
    const QString caminho = projeto.caminho.trimmed();
    return !caminho.isEmpty() && !QFileInfo(caminho).isDir();
}

QCoro::Task<> Projetos::localizarPasta(Projeto projeto, QString novoCaminho,
                                       std::function<bool()> permitido) {
    // The object may be destroyed during a wait, so `self` is tested before members are used
    // again.
    QPointer<Projetos> self(this);
    if (projeto.onde != u"local" || !daquiMesmo(projeto)) co_return;
    Store& store = _anfitriao.store();
    const qint64 geracao = store.geracaoContaLocal();
    const QString caminho = novoCaminho.trimmed();
    if (caminho.isEmpty()) co_return;
    const std::function<Pasta()> olhar = [caminho] { return olharPasta(caminho); };
    const Pasta vista = co_await QtConcurrent::run(olhar);
    // The wait may have outlived this object or the account. A folder that cannot be reached right
    // now is not accepted as the new place either.
    if (!self || vista != Pasta::existe || store.geracaoContaLocal() != geracao) co_return;
    // The project may have been forgotten while the folder was being looked at.
    if (!porIdentidade(projeto.identidadeEstavel())) co_return;
    if (permitido && !permitido()) co_return;
    if (store.preferenciasCarregadas()) {
        const qint64 agora = relogio::agoraMs() / 1000;
        MapaDeInteiros em = store.projetosEm();
        const qint64 antes = em.value(projeto.nome, 0);
        // The stamp must grow even within one second: with 100 stored and a clock at 100, it
        // becomes 101.
        em.insert(projeto.nome, agora > antes ? agora : antes + 1);
        const bool gravou = co_await store.setProjetosEm(std::move(em));
        if (!self) co_return;
        if (!gravou) throw ErroDeEstado(u"nao gravei a preferencia projetos_em"_s);
    }
    // Saving the stamp was another wait, so account and permission are checked once more before
    // the lists change.
    if (store.geracaoContaLocal() != geracao || (permitido && !permitido())) co_return;
    // Going through JSON carries over the other stored fields, the nickname among them, while
    // path, owner and folder state are replaced.
    Json j = projeto.toJson();
    j["caminho"] = caminho.toStdString();
    j["dono"] = esteAparelho().toStdString();
    j["pasta_estado"] = EstadoDaPasta{relogio::agoraMs(), std::nullopt}.toJson();
    const Projeto copia = Projeto::fromJson(j);
    // Taken from the old project: path and owner enter the identity, so the new copy's would match
    // no stored record.
    const QString identidade = projeto.identidadeNoCatalogo();
    for (Projeto& p : _recentes)
        if (p.identidadeNoCatalogo() == identidade) p = copia;
    for (Projeto& p : _conhecidos)
        if (p.identidadeNoCatalogo() == identidade) p = copia;
    if (_atual && _atual->identidadeNoCatalogo() == identidade) _atual = copia;
    _mudou();
    co_await gravacoesFeitas();
    if (self) Q_EMIT self->espelhoPedido();
}

// True for a folder, false for one that is gone, none when the disk gave no clear answer. The look
// runs on a worker thread, so a slow mount does not block the caller.
QCoro::Task<std::optional<bool>> Projetos::conferirDiretorio(QString caminho) {
    const std::function<Pasta()> olhar = [caminho] { return olharPasta(caminho.trimmed()); };
    const Pasta vista = co_await QtConcurrent::run(olhar);
    if (vista == Pasta::incerta) co_return std::nullopt;
    co_return vista == Pasta::existe;
}

QCoro::Task<> Projetos::conferirPastas() {
    // Taken before the run starts: a run that ends at once clears `_conferencia` again.
    QFuture<void> futuro;
    if (!_conferencia) {
        auto promessa = std::make_shared<QPromise<void>>();
        promessa->start();
        _conferencia = promessa->future();
        futuro = *_conferencia;
        // Started, not awaited: callers share the run through its future, which ends
        // whatever the run does.
        auto rodar = [](QPointer<Projetos> p, std::shared_ptr<QPromise<void>> promessa) -> QCoro::Task<> {
            try {
                co_await p->_conferir();
            } catch (...) {
                depuracao::escrever(u"[projetos] nao conferi as pastas: "_qs +
                                    depuracao::textoDoErro(std::current_exception()));
            }
            // Cleared before the promise ends, so a caller that wakes up and asks again starts a
            // new run instead of joining the finished one. The object may be gone by then, while
            // the promise still has to end.
            if (p) p->_conferencia.reset();
            promessa->finish();
        };
        assincrono::soltar(rodar(QPointer<Projetos>(this), std::move(promessa)), u"[projetos] "_qs);
    } else {
        futuro = *_conferencia;
    }
    co_await futuro;
}

QCoro::Task<> Projetos::_conferir() {
    QPointer<Projetos> self(this);
    Store& store = _anfitriao.store();
    // The account is part of the key, so a check made for one account does not hold back the same
    // folder under another.
    const QString conta = store.preferenciasCarregadas() ? store.contaLocal().trimmed().toLower() : QString();
    const qint64 geracao = store.geracaoContaLocal();
    const QString aparelho = esteAparelho();
    const qint64 agora = relogio::agoraMs();
    QStringList chaves;
    QStringList caminhos;
    for (const Projeto& p : todos()) {
        if (!localDesteAparelho(p, aparelho)) continue;
        const QString chave = conta + u'|' + p.identidadeNoCatalogo();
        const auto ultima = _conferidasEm.constFind(chave);
        if (ultima != _conferidasEm.cend() && agora - *ultima < intervaloDaConferenciaMs) continue;
        // Noted before the look, so a run that starts meanwhile skips this folder. chaves and
        // caminhos grow together, and index i means the same project in both and in the results.
        _conferidasEm.insert(chave, agora);
        chaves << p.nome;
        caminhos << p.caminho.trimmed();
    }
    // A folder on a slow mount must not hold the interface thread.
    const std::function<QList<Pasta>()> olhar = [caminhos] {
        QList<Pasta> r;
        for (const QString& c : caminhos)
            r << olharPasta(c);
        return r;
    };
    const QFuture<QList<Pasta>> olhando = QtConcurrent::run(olhar);
    const QList<Pasta> vistas = co_await olhando;
    if (!self) co_return;
    bool alterou = false;
    bool espelhar = false;
    // The account changed meanwhile: its projects are not these any more. The store is asked
    // again: the one read before the wait may have been replaced since.
    if (_anfitriao.store().geracaoContaLocal() == geracao) {
        for (qsizetype i = 0; i < chaves.size(); ++i) {
            // An unreachable folder keeps its last known state; a mount that is down for a moment
            // must not look like a deletion.
            if (vistas[i] == Pasta::incerta) continue;
            const auto atualizar = [&](Projeto& p) {
                if (p.nome != chaves[i]) return;
                const std::optional<EstadoDaPasta> antes = p.pastaEstado;
                EstadoDaPasta novo;
                novo.verificadaEm = agora;
                // The start of an absence is kept: missing at 1000 and again at 5000 leaves
                // ausenteDesde at 1000. A folder that is back gets a state without it.
                if (vistas[i] == Pasta::falta)
                    novo.ausenteDesde = antes && antes->ausenteDesde ? *antes->ausenteDesde : agora;
                else if (p.dono.trimmed().isEmpty()) {
                    p.dono = aparelho;
                    // The owner is part of a local folder's identity: the new one was checked now too.
                    _conferidasEm.insert(conta + u'|' + p.identidadeNoCatalogo(), agora);
                }
                // A first state, or a folder that came back or went away, is news for other devices.
                if (!antes || bool(antes->ausenteDesde) != bool(novo.ausenteDesde)) espelhar = true;
                p.pastaEstado = novo;
                alterou = true;
            };
            for (Projeto& p : _recentes)
                atualizar(p);
            for (Projeto& p : _conhecidos)
                atualizar(p);
            if (_atual) atualizar(*_atual);
        }
    }
    // A new check time alone is saved but not announced, so routine checks do not trigger a mirror
    // each time.
    if (alterou) _mudou();
    if (espelhar) Q_EMIT espelhoPedido();
}
