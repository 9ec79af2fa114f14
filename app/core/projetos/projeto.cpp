#include "core/projetos/projeto.h"

#include "core/base/erros.h"
#include "plataforma/pastas.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "data/store.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <sys/stat.h>

QString Projeto::identidadeNoCatalogo() const {
    return id.isEmpty() ? QStringLiteral("legado:") + nome : id;
}

namespace {

bool pareceWindows(const QString& caminho) {
    static const QRegularExpression unidade(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    return unidade.match(caminho).hasMatch() || caminho.startsWith(u"\\\\");
}

// Local paths absolute and clean; others with forward slashes, Windows ones lower-cased.
QString caminhoCanonico(const Projeto& p) {
    const QString caminho = p.caminho.trimmed();
    if (p.onde == u"local" && !caminho.isEmpty() && !pareceWindows(caminho))
        return QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
    QString normal = caminho;
    normal.replace(u'\\', u'/');
    if (!normal.isEmpty()) normal = QDir::cleanPath(normal);
    return pareceWindows(caminho) ? normal.toLower() : normal;
}

} // namespace

QString Projeto::identidadeEstavel() const {
    const QString partes = QStringList{onde,
                                       dono.trimmed().toLower(),
                                       host.trimmed().toLower(),
                                       usuario.trimmed().toLower(),
                                       QString::number(porta),
                                       caminhoCanonico(*this)}
                               .join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(partes.toUtf8(), QCryptographicHash::Sha256).toHex());
}

Projetos& Projetos::instance() {
    static Projetos p;
    return p;
}

std::optional<Projeto> Projetos::porNome(const QString& nome) const {
    if (nome.trimmed().isEmpty()) return std::nullopt;
    for (const Projeto& p : _projetos)
        if (p.nome == nome) return p;
    return std::nullopt;
}

void Projetos::registrar(Projeto projeto) {
    _projetos.removeIf([&](const Projeto& p) { return p.nome == projeto.nome; });
    _projetos.prepend(std::move(projeto));
    Q_EMIT mudou();
}

void Projetos::substituirRecentes(const QList<Projeto>& projetos) {
    for (qsizetype i = projetos.size() - 1; i >= 0; --i)
        if (!projetos[i].nome.trimmed().isEmpty()) registrar(projetos[i]);
}

QString Projetos::_esteAparelho() {
    return QSysInfo::machineHostName().trimmed();
}

namespace {

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

Json Projeto::toSyncJson() const {
    Json o = Json::object();
    o["nome"] = json::utf8(nome);
    o["caminho"] = json::utf8(caminho);
    o["onde"] = json::utf8(onde);
    o["host"] = json::utf8(host);
    o["usuario"] = json::utf8(usuario);
    o["porta"] = porta;
    if (!dono.isEmpty()) o["dono"] = json::utf8(dono);
    if (!apelido.trimmed().isEmpty()) o["apelido"] = json::utf8(apelido.trimmed());
    if (onde == u"local" && !dono.isEmpty() && pastaEstado) o["pasta_estado"] = pastaEstado->toJson();
    if (remoto()) {
        // Only the name under which this device keeps the secret.
        const QString base =
            onde + u'|' + usuario + u'|' + host + u'|' + QString::number(porta) + u'|' + caminho;
        o["credencial_ref"] =
            "ssh-" +
            QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return o;
}

Projeto Projeto::fromSyncJson(const Json& entrada) {
    Projeto p;
    p.nome = texto(entrada, "nome");
    p.caminho = texto(entrada, "caminho");
    p.onde = texto(entrada, "onde").isEmpty() ? QStringLiteral("local") : texto(entrada, "onde");
    p.host = texto(entrada, "host");
    p.usuario = texto(entrada, "usuario");
    const Json* porta = json::campo(entrada, "porta");
    p.porta = porta && porta->is_number() ? porta->get<int>() : 22;
    p.dono = texto(entrada, "dono");
    p.apelido = texto(entrada, "apelido");
    if (p.onde == u"local" && !p.dono.trimmed().isEmpty())
        if (const Json* e = json::campo(entrada, "pasta_estado")) p.pastaEstado = EstadoDaPasta::fromJson(*e);
    return p;
}

namespace projeto {

bool caminhoCompativelComPlataforma(const QString& caminho) {
    static const QRegularExpression windows(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    return caminho.trimmed().isEmpty() || !windows.match(caminho).hasMatch();
}

bool caminhoPareceWindows(const QString& caminho) {
    static const QRegularExpression windows(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    return windows.match(caminho.trimmed()).hasMatch();
}

bool hospedadoNaNuvem(const Projeto& p) {
    return p.remoto() && p.dono.trimmed().toLower() == u"lumora";
}

QString nomeVisivel(const Projeto& p) {
    return p.apelido.trimmed().isEmpty() ? p.nome : p.apelido;
}

QString hostRotulo(const Projeto& p) {
    if (hospedadoNaNuvem(p)) return QStringLiteral("Nuvem");
    if (!p.dono.trimmed().isEmpty()) return p.dono.trimmed();
    return QStringLiteral("Este aparelho");
}

Projeto carimbarDonoDeProjetoLocalLegado(const QString& host, bool pastaPresente, Projeto p) {
    if (p.onde == u"local" && p.dono.isEmpty() && !host.trimmed().isEmpty() && pastaPresente &&
        caminhoCompativelComPlataforma(p.caminho))
        p.dono = host.trimmed();
    return p;
}

void conferirCaminhoSemLinks(const QString& caminho, const std::optional<Projeto>& projeto) {
    if (projeto && projeto->naRede()) return;
    if (projeto && projeto->remoto()) throw ErroDeEstado(QStringLiteral("Sem conexão com o servidor."));
    const QString absoluto = QDir::cleanPath(QDir(caminho).absolutePath());
    QString atual;
    for (const QString& parte : absoluto.split(u'/', Qt::SkipEmptyParts)) {
        atual += u'/' + parte;
        if (QFileInfo(atual).isSymLink())
            throw ErroDeEstado(QStringLiteral("Checkpoint bloqueado: caminho com link simbólico."));
    }
}

} // namespace projeto

bool Projetos::daquiMesmo(const Projeto& projeto) const {
    return !projeto.remoto() && !projeto.naRede() && !projeto.caminho.isEmpty() &&
           QFileInfo(projeto.caminho).isDir();
}

namespace {

constexpr char16_t kSoPastasDaSinapse[] = u"A Zerudad só usa pastas locais liberadas.";

// Whether a path lies in (or is) one of the companion's folders, links resolved.
bool naCercaDaZona(const Zona& zona, const QString& caminho) {
    const QString absoluto = QDir::cleanPath(QDir(caminho).absolutePath());
    const QString real = QFileInfo(absoluto).canonicalFilePath();
    const QString alvo = real.isEmpty() ? absoluto : real;
    for (const QString& pasta : zona.cercaDaSinapse.value_or(QStringList{})) {
        if (pasta.isEmpty()) continue;
        const QString prefixo = pasta.endsWith(u'/') ? pasta : QString(pasta + u'/');
        if (alvo == pasta || alvo.startsWith(prefixo)) return true;
    }
    return false;
}

} // namespace

// ---- The current project and the folder check

std::optional<Projeto> Projetos::atual() const {
    return porNome(_atual);
}

void Projetos::irPara(const QString& nome) {
    const QString novo = porNome(nome.trimmed()) ? nome.trimmed() : QString();
    if (novo == _atual) return;
    _atual = novo;
    Q_EMIT mudou();
}

void Projetos::abrir(Projeto projeto) {
    const QString nome = projeto.nome;
    registrar(std::move(projeto));
    _atual = nome;
    Q_EMIT mudou();
    if (aoAbrir) aoAbrir(nome);
}

void Projetos::esquecer(const Projeto& projeto) {
    const qsizetype antes = _projetos.size();
    _projetos.removeIf([&](const Projeto& p) { return p.nome == projeto.nome; });
    if (_projetos.size() == antes) return;
    if (_atual == projeto.nome) _atual.clear();
    Q_EMIT mudou();
    if (pedirEspelho) pedirEspelho();
}

void Projetos::reiniciarParaTeste() {
    _projetos.clear();
    _atual.clear();
    _conferencia.reset();
    _conferidasEm.clear();
    aoAbrir = nullptr;
    pedirEspelho = nullptr;
}

namespace {

enum class Pasta { existe, falta, incerta };

// stat(2) tells a folder that is gone (ENOENT, ENOTDIR) from one it cannot reach now
// (permissions, I/O, a network mount that hangs up): only the first counts as missing.
Pasta olharPasta(const QString& caminho) {
    struct stat info {};
    const QByteArray nativo = QFile::encodeName(caminho);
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
    if (zona.cercaDaSinapse) return std::nullopt;
    return atual();
}

void Projetos::definirAtual(std::optional<Projeto> projeto) {
    if (!projeto) {
        fechar();
        return;
    }
    const QString nome = projeto->nome;
    registrar(std::move(*projeto));
    _atual = nome;
    Q_EMIT mudou();
}

std::optional<Projeto> Projetos::resolverProjeto(const Zona& zona,
                                                 const std::optional<Projeto>& projeto) const {
    const std::optional<Projeto> alvo = projeto ? projeto : atual(zona);
    if (!zona.cercaDaSinapse || !alvo) return alvo;
    if (alvo->remoto() || alvo->naRede() || !naCercaDaZona(zona, alvo->caminho))
        throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
    return alvo;
}

QString Projetos::resolver(const Zona& zona, const QString& caminho, const std::optional<Projeto>& projeto,
                           bool porIA) const {
    Q_UNUSED(porIA)
    const std::optional<Projeto> alvo = resolverProjeto(zona, projeto);
    if (!alvo) throw ErroDeEstado(QStringLiteral("Abra um projeto primeiro."));
    const QString texto = caminho.trimmed();
    if (alvo->remoto() || alvo->naRede()) {
        // Remote places use POSIX paths whatever this computer is.
        const QString base = alvo->caminho.trimmed();
        return QDir::cleanPath(texto.startsWith(u'/') || base.isEmpty() ? texto : base + u'/' + texto);
    }
    const QString base = alvo->caminho.trimmed();
    const QString resolvido =
        QDir::cleanPath(QDir::isAbsolutePath(texto) ? texto : QDir(base).filePath(texto));
    if (zona.cercaDaSinapse && !naCercaDaZona(zona, resolvido))
        throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
    return resolvido;
}

QString Projetos::pastaDeTrabalhoDe(const Zona& zona, const std::optional<Projeto>& projeto) const {
    if (zona.cercaDaSinapse && !zona.cercaDaSinapse->isEmpty()) return zona.cercaDaSinapse->first();
    if (projeto && !projeto->remoto() && !projeto->naRede() && !projeto->caminho.trimmed().isEmpty() &&
        QFileInfo(projeto->caminho).isDir())
        return projeto->caminho;
    return pastas::inicio();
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
    Store& store = Store::instance();
    const QString conta = store.preferenciasCarregadas() ? store.contaLocal().trimmed().toLower() : QString();
    const qint64 geracao = store.geracaoContaLocal();
    const QString aparelho = _esteAparelho();
    const qint64 agora = relogio::agoraMs();
    QStringList chaves;
    QStringList caminhos;
    for (const Projeto& p : std::as_const(_projetos)) {
        if (!localDesteAparelho(p, aparelho)) continue;
        const QString chave = conta + u'|' + p.identidadeNoCatalogo();
        const auto ultima = _conferidasEm.constFind(chave);
        if (ultima != _conferidasEm.cend() && agora - *ultima < intervaloDaConferenciaMs) continue;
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
    // The account changed meanwhile: its projects are not these any more. The store is
    // asked again: a reference taken before the await may name one that is gone.
    if (Store::instance().geracaoContaLocal() == geracao) {
        for (qsizetype i = 0; i < chaves.size(); ++i) {
            if (vistas[i] == Pasta::incerta) continue;
            for (Projeto& p : _projetos) {
                if (p.nome != chaves[i]) continue;
                const std::optional<EstadoDaPasta> antes = p.pastaEstado;
                EstadoDaPasta novo;
                novo.verificadaEm = agora;
                if (vistas[i] == Pasta::falta)
                    novo.ausenteDesde = antes && antes->ausenteDesde ? *antes->ausenteDesde : agora;
                else if (p.dono.trimmed().isEmpty())
                    p.dono = aparelho;
                // A first state, or a folder that came back or went away, is news for other devices.
                if (!antes || bool(antes->ausenteDesde) != bool(novo.ausenteDesde)) espelhar = true;
                p.pastaEstado = novo;
                alterou = true;
            }
        }
    }
    if (alterou) Q_EMIT mudou();
    if (espelhar && pedirEspelho) pedirEspelho();
}
