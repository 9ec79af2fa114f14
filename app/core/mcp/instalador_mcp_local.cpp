/*
 * Installs one exact version of a reviewed npm package into a private folder and returns the shell
 * command that starts it. The Node.js version, the registry's metadata and the catalogue's lock
 * are checked before any folder is made. Archives are then downloaded to disk and compared with
 * their SHA-512, and npm runs offline on a lock rewritten to point at those files. The work
 * happens in a uniquely marked folder that takes its final name by a rename, so a half-built tree
 * is not found under that name. Failures travel as exceptions, and those raised after the folders
 * exist pass through one rollback and cleanup.
 */
#include "core/mcp/instalador_mcp_local.h"

#include "core/base/relogio.h"
#include "core/nucleo/executar_por_linhas.h"
#include "core/rede/transport_http.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kAgente = "ChatLumoraIA MCP installer";

// The callback may be empty. Without a fraction the step has no measurable share, as while npm
// runs; `detalhe` then carries what there is to show.
void avisar(const InstaladorMcpLocal::AoProgresso& f, const QString& etapa, const QString& detalhe = {},
            std::optional<double> fracao = std::nullopt, qint64 recebidos = 0, qint64 total = 0) {
    if (f) f(ProgressoInstalacaoMcp{etapa, detalhe, fracao, recebidos, total});
}

bool existeArquivo(const QString& caminho) {
    return QFileInfo(caminho).isFile();
}

void apagarPasta(const QString& caminho) {
    // An empty path would mean the working directory to QDir, so it is stopped before a recursive
    // removal.
    if (!caminho.isEmpty() && QFileInfo(caminho).isDir()) QDir(caminho).removeRecursively();
}

void apagarArquivo(const QString& caminho) {
    if (!caminho.isEmpty() && QFileInfo::exists(caminho)) QFile::remove(caminho);
}

void renomear(const QString& de, const QString& para) {
    // The rename fails when the destination already exists instead of replacing it, which is why
    // instalar() moves an old folder aside first.
    if (!QDir().rename(de, para))
        throw ErroDoInstalador(u"Não consegui mover "_s + de + u" para "_s + para + u"."_s);
}

struct Metadados {
    QString tarball;
    QString integridade;
};

// Asks the registry for one version's description and takes the archive's address and digest from
// its "dist" object. Nothing is judged here: instalar() checks both texts before using them. The
// parameters are values because a coroutine can outlive its caller's temporaries.
QCoro::Task<Metadados> metadata(QString pacote, QString versao) {
    const QUrl url = InstaladorMcpLocal::urlDosMetadadosParaTeste(pacote, versao);
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    transport::PedidoHttp pedido(url, "GET");
    pedido.definirCabecalho("User-Agent", kAgente);
    // 15 s to connect, 20 s to the answer's head.
    pedido.limiteConexaoMs = 15'000;
    pedido.limiteCabecalhoMs = 20'000;
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    if (resposta->status() != 200)
        throw ErroDoInstalador(u"Registry respondeu HTTP "_s + QString::number(resposta->status()) + u"."_s);
    const QByteArray corpo = co_await resposta->corpo();
    resposta.reset();
    // Strict UTF-8: malformed bytes fail the decoder.
    const Json raiz = json::ler(std::string_view(corpo.constData(), size_t(corpo.size())));
    if (!raiz.is_object()) throw json::ErroDeFormato("metadados do registry não são objeto");
    Json dist = Json::object();
    if (const auto it = raiz.find("dist"); it != raiz.end() && it->is_object()) dist = *it;
    co_return Metadados{json::qs(dist.value("tarball", Json())), json::qs(dist.value("integrity", Json()))};
}

// Streams one archive to `destino`, replacing what was there. It does not check the content, which
// is the caller's next step. A failure leaves the bytes received so far on disk; instalar()
// removes them with its marked files and folder.
QCoro::Task<> baixar(QString endereco, QString destino, InstaladorMcpLocal::AoProgresso aoProgresso) {
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    transport::PedidoHttp pedido(QUrl(endereco, QUrl::StrictMode), "GET");
    pedido.definirCabecalho("User-Agent", kAgente);
    pedido.limiteCabecalhoMs = 25'000;
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    if (resposta->status() != 200)
        throw ErroDoInstalador(u"Download respondeu HTTP "_s + QString::number(resposta->status()) + u"."_s);
    // Text that is no number gives 0, taken as an unknown size: progress then reports the bytes
    // received without a fraction.
    const qint64 total = resposta->cabecalho("Content-Length").toLongLong();
    QFile arquivo(destino);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroDoInstalador(u"Não consegui gravar "_s + destino + u": "_s + arquivo.errorString());
    // A gap of more than 30 s between two pieces aborts the transfer.
    relogio::Temporizador silencio;
    transport::RespostaHttp* r = resposta.get();
    // `silencio` is declared after `resposta` and so destroyed before it; the raw pointer in the
    // lambda cannot outlive the answer.
    QObject::connect(&silencio, &relogio::Temporizador::disparou, [r] { r->abortar(); });
    silencio.iniciar(30'000);
    qint64 recebidos = 0;
    qint64 ultimo = -1;
    QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
        // Starting again with each piece limits the silence and not the whole transfer: ten
        // minutes are fine while pieces keep coming.
        silencio.iniciar(30'000);
        if (arquivo.write(pedaco) != pedaco.size())
            throw ErroDoInstalador(u"Não consegui gravar "_s + destino + u": "_s + arquivo.errorString());
        recebidos += pedaco.size();
        const qint64 agora = relogio::agoraMs();
        // Reports the first piece, then at most one every 100 ms, and the final one whatever the
        // interval when the size is known, so the bar can reach 1.0. More bytes than announced are
        // held at 1.0 by the clamp.
        if (ultimo < 0 || agora - ultimo >= 100 || (total > 0 && recebidos >= total)) {
            ultimo = agora;
            std::optional<double> fracao;
            if (total > 0) fracao = std::clamp(double(recebidos) / double(total), 0.0, 1.0);
            avisar(aoProgresso, u"Baixando pacote"_s, {}, fracao, recebidos, total);
        }
    }
    silencio.parar();
    // Writes are buffered, so a full disk may show only here; close() returns nothing to test.
    if (!arquivo.flush()) throw ErroDoInstalador(u"Não consegui gravar "_s + destino + u"."_s);
    arquivo.close();
}

// SHA-512 and SHA-256 of the file, read as a stream.
std::pair<QByteArray, QByteArray> resumos(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw ErroDoInstalador(u"Não consegui ler "_s + caminho + u"."_s);
    QCryptographicHash h512(QCryptographicHash::Sha512);
    QCryptographicHash h256(QCryptographicHash::Sha256);
    QByteArray bloco;
    // Blocks of 65,536 bytes keep memory use flat whatever the archive's size, and both digests
    // come from the same single pass.
    while (!(bloco = f.read(1 << 16)).isEmpty()) {
        h512.addData(bloco);
        h256.addData(bloco);
    }
    return {h512.result(), h256.result()};
}

// More output than this from node or npm is no installer's progress: the run stops there.
constexpr qint64 kTetoDaSaida = 8'388'608;

// Runs node or npm to its end with both channels merged; each complete non-empty line goes
// to `aoLinha` as it comes.
QCoro::Task<nucleo::Resultado> rodarPorLinhas(QString programa, QStringList argumentos, qint64 prazoMs,
                                              std::function<void(QString)> aoLinha, QString pasta = {}) {
    nucleo::Pedido pedido;
    pedido.programa = std::move(programa);
    pedido.argumentos = std::move(argumentos);
    pedido.pasta = std::move(pasta);
    // npm writes its errors to the error stream; merged, they reach `aoLinha` too and can be
    // quoted when the run fails.
    pedido.canais = QProcess::MergedChannels;
    pedido.ambiente = nucleo::ambienteBase();
    co_return co_await nucleo::executarPorLinhas(std::move(pedido), nucleo::Limites{kTetoDaSaida, prazoMs},
                                                 std::move(aoLinha));
}

// One entry of the reviewed lock that npm must fetch: its key in the lock, its address on the
// registry and its published SHA-512.
struct Dependencia {
    QString chave;
    QString endereco;
    QString integridade;
};

// A missing key and a value of another type both give null, so the lock's checks need one test for
// either. The pointer looks into `o` and lives no longer than it.
const Json* objetoEm(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_object() ? v : nullptr;
}

// Missing or non-text values become an empty string, which then fails the comparisons with an
// expected version, address or digest.
QString textoEm(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// The whole host is compared, so a longer name that merely begins or ends with the registry's is
// refused, as is an address carrying a user name.
bool doRegistry(const QString& endereco) {
    const QUrl u(endereco, QUrl::StrictMode);
    return u.isValid() && u.scheme() == u"https" &&
           u.host().compare(InstaladorMcpLocal::hostDoRegistry(), Qt::CaseInsensitive) == 0 &&
           u.userInfo().isEmpty();
}

// The reviewed lock's other entries, each checked: a lock of format 2 or 3 whose root asks for
// the package at its reviewed version alone, whose entry for the package is the verified
// archive, and whose every other entry is an exact version served by the registry's host with
// its SHA-512 (or lies inside an archive already verified). Anything else is refused: npm would
// pick a dependency nobody reviewed.
QList<Dependencia> dependenciasDoLock(const ItemDaLojaMcp& item, const QString& tarball,
                                      const QString& integridade) {
    const auto recusar = [] {
        return ErroDoInstalador(u"As dependências revisadas deste pacote não conferem."_s);
    };
    const Json& lock = item.lockNpm;
    if (!lock.is_object()) throw recusar();
    const Json* formato = json::campo(lock, "lockfileVersion");
    if (!formato || !formato->is_number_integer() ||
        (formato->get<qint64>() != 2 && formato->get<qint64>() != 3))
        throw recusar();
    const Json* pacotes = objetoEm(lock, "packages");
    const Json* raiz = pacotes ? objetoEm(*pacotes, "") : nullptr;
    const Json* pedidas = raiz ? objetoEm(*raiz, "dependencies") : nullptr;
    // The version is compared as text: a range such as "^1.2.0" differs from "1.2.0" and is
    // refused.
    if (!pedidas || pedidas->size() != 1 ||
        textoEm(*pedidas, item.pacoteNpm.toUtf8().constData()) != item.versaoNpm)
        throw recusar();
    // The key's presence is enough for a refusal, even with an empty object under it.
    for (const char* outra : {"devDependencies", "optionalDependencies", "peerDependencies"})
        if (json::campo(*raiz, outra)) throw recusar();
    const std::string principal = "node_modules/" + item.pacoteNpm.toStdString();
    const Json* topo = objetoEm(*pacotes, principal.c_str());
    // Ties the catalogue to the registry's present answer: if the address or digest published now
    // differs from the reviewed one, the install stops before any download.
    if (!topo || textoEm(*topo, "version") != item.versaoNpm || textoEm(*topo, "resolved") != tarball ||
        textoEm(*topo, "integrity") != integridade)
        throw recusar();
    QList<Dependencia> lista;
    for (const auto& [chave, entrada] : pacotes->items()) {
        if (chave.empty() || chave == principal) continue;
        const QString nome = QString::fromStdString(chave);
        // The key is the path where npm unpacks the entry. "node_modules/a/node_modules/b" passes;
        // "node_modules/../b" would leave the tree, and a "link" entry stands for a folder instead
        // of an archive.
        if (!entrada.is_object() || !nome.startsWith(u"node_modules/"_s) ||
            nome.split(u'/').contains(u".."_s) || json::campo(entrada, "link"))
            throw recusar();
        // A bundled dependency travels inside its parent's archive and is covered by that
        // archive's digest, so there is nothing to download for it.
        if (const Json* dentro = json::campo(entrada, "inBundle");
            dentro && dentro->is_boolean() && dentro->get<bool>())
            continue;
        Dependencia d{nome, textoEm(entrada, "resolved"), textoEm(entrada, "integrity")};
        if (!mcp_loja::versaoExata(textoEm(entrada, "version")) || !doRegistry(d.endereco) ||
            !d.integridade.startsWith(u"sha512-"_s))
            throw recusar();
        lista << d;
    }
    return lista;
}

// The lock and package file npm installs from: every archive is a verified file in the
// install's own folder, so npm fetches and resolves nothing.
void gravarProjetoDoLock(const ItemDaLojaMcp& item, const QString& prefixo,
                         const QHash<QString, QString>& arquivos) {
    // Works on a copy, leaving the catalogue's lock as reviewed. Only "resolved" changes, for
    // example to "file:.pacotes/3.tgz"; "integrity" stays, so npm can check the same digests
    // again.
    Json lock = item.lockNpm;
    for (auto it = arquivos.begin(); it != arquivos.end(); ++it)
        lock["packages"][it.key().toStdString()]["resolved"] = json::utf8(u"file:"_s + it.value());
    const Json& raiz = lock["packages"][""];
    const QString nome = textoEm(raiz, "name");
    const QString versao = textoEm(raiz, "version");
    // `npm ci` stops when package.json and the lock disagree, so the name, version and
    // dependencies are taken from the lock's own root entry.
    const Json pacote = {{"name", json::utf8(nome.isEmpty() ? u"lumora-mcp"_s : nome)},
                         {"version", json::utf8(versao.isEmpty() ? u"0.0.0"_s : versao)},
                         {"private", true},
                         {"dependencies", raiz["dependencies"]}};
    for (const auto& [arquivo, conteudo] :
         {std::pair{u"/package.json"_s, pacote}, std::pair{u"/package-lock.json"_s, lock}}) {
        QFile f(prefixo + arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(json::bytes(conteudo)) < 0 ||
            !f.flush())
            throw ErroDoInstalador(u"Não consegui gravar "_s + f.fileName() + u"."_s);
    }
}

QCoro::Task<> npmCi(QString prefixo, InstaladorMcpLocal::AoProgresso aoProgresso) {
    // Shared because the lambda is copied into the runner, while this coroutine still reads the
    // last line after the run.
    auto ultima = std::make_shared<QString>();
    // Offline: what the lock does not name is never fetched nor resolved; nothing of the
    // packages' own scripts runs.
    const QStringList argumentos = {u"ci"_s,        u"--prefix"_s,         prefixo,
                                    u"--offline"_s, u"--ignore-scripts"_s, u"--no-audit"_s,
                                    u"--no-fund"_s, u"--progress=false"_s};
    // Keeps up to 180 characters of the latest non-empty line, which serves both as the progress
    // detail and as the reason quoted if npm fails.
    std::function<void(QString)> aoLinha = [ultima, aoProgresso](QString linha) {
        linha = linha.trimmed();
        if (linha.isEmpty()) return;
        *ultima = linha.left(180);
        avisar(aoProgresso, u"Instalando dependências"_s, *ultima);
    };
    const nucleo::Resultado saida =
        co_await rodarPorLinhas(InstaladorMcpLocal::programaNpm(), argumentos, 30 * 60'000, aoLinha, prefixo);
    // Tested before the exit code, which means nothing for a process that did not start.
    if (!saida.iniciou) throw ErroDoInstalador(u"Node.js/npm não foi encontrado neste computador."_s);
    if (!saida.completo() || !saida.saiuNormalmente || saida.codigo != 0) {
        const QString codigo = QString::number(saida.codigo);
        QString mensagem = u"npm terminou com código "_s + codigo;
        mensagem += ultima->isEmpty() ? u"."_s : u": "_s + *ultima;
        throw ErroDoInstalador(mensagem);
    }
}

} // namespace

// This and the next three functions return a reference to a process-wide value: an assignment
// through it affects every later call. An empty pastaBase() selects the application's support
// folder.
QString& InstaladorMcpLocal::hostDoRegistry() {
    static QString h = u"registry.npmjs.org"_s;
    return h;
}
QString& InstaladorMcpLocal::programaNode() {
    static QString p = u"node"_s;
    return p;
}
QString& InstaladorMcpLocal::programaNpm() {
    static QString p = u"npm"_s;
    return p;
}
QString& InstaladorMcpLocal::pastaBase() {
    static QString p;
    return p;
}

// Encoding keeps a scoped name in one path segment: "@a/b" becomes "%40a%2Fb". StrictMode tells
// setPath the text is already encoded; its default mode would encode each "%" once more.
QUrl InstaladorMcpLocal::urlDosMetadadosParaTeste(const QString& pacote, const QString& versao) {
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(hostDoRegistry());
    url.setPath(u"/"_s + QString::fromLatin1(QUrl::toPercentEncoding(pacote)) + u"/"_s +
                    QString::fromLatin1(QUrl::toPercentEncoding(versao)),
                QUrl::StrictMode);
    return url;
}

// Makes one folder name out of a slug: "meu mcp/x" becomes "meu_mcp_x". Letters outside ASCII are
// replaced too.
QString InstaladorMcpLocal::slugSeguro(const QString& slug) {
    QString s = slug;
    for (QChar& c : s)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-'))) c = u'_';
    return s;
}

// The name is joined to a path, so it may hold no separator and no "..". Its first character must
// be a letter or digit, and its length runs from 1 to 128.
bool InstaladorMcpLocal::nomeDeExecutavelValido(const QString& nome) {
    static const QRegularExpression padrao(u"^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"_s);
    return padrao.match(nome).hasMatch() && !nome.contains(u".."_s);
}

QString InstaladorMcpLocal::_executavelEm(const QString& prefixo, const QString& executavel) {
    return prefixo + u"/node_modules/.bin/"_s + executavel;
}

QString InstaladorMcpLocal::argumentosDepoisDoPacoteParaTeste(const QString& comando, const QString& pacote) {
    const QRegularExpression padrao(QRegularExpression::escape(pacote) + u"(?:@[^\\s]+)?"_s);
    const auto m = padrao.match(comando);
    if (!m.hasMatch()) return {};
    return comando.mid(m.capturedEnd()).trimmed();
}

// A single quote cannot be escaped inside single quotes, so each one closes the text, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
QString InstaladorMcpLocal::citarParaTeste(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\\''"_s);
    return u"'"_s + t + u"'"_s;
}

// The result is read by a shell. The executable is quoted because its folder may contain spaces; a
// word such as $HOME falls outside the plain set and is quoted, so it is passed on as written and
// not expanded.
QString InstaladorMcpLocal::comandoFinalParaTeste(const QString& executavel, const QString& argumentos) {
    static const QRegularExpression seguro(u"^[A-Za-z0-9_./:=@,+%-]+$"_s);
    QString s = citarParaTeste(executavel);
    for (const QString& palavra : argumentos.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
        s += u" "_s + (seguro.match(palavra).hasMatch() ? palavra : citarParaTeste(palavra));
    return s;
}

// Visits every byte instead of stopping at the first difference. The length test comes first, so a
// published digest that decodes to something other than 64 bytes cannot match a SHA-512.
bool InstaladorMcpLocal::iguaisParaTeste(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

QCoro::Task<> InstaladorMcpLocal::validarNodeParaTeste() {
    const QStringList argumentos = {u"--version"_s};
    QString texto;
    // Captures `texto` by reference, which holds because the run is awaited here and the
    // coroutine's frame keeps the variable.
    std::function<void(QString)> guardar = [&texto](QString linha) { texto += linha + u'\n'; };
    const nucleo::Resultado saida = co_await rodarPorLinhas(programaNode(), argumentos, 8'000, guardar);
    if (!saida.iniciou || !saida.completo())
        throw ErroDoInstalador(u"Instale o Node.js 20 ou mais recente para usar este MCP."_s);
    texto = texto.trimmed();
    // Takes the first number: "v20.11.1" gives 20 and passes, "v18.19.0" gives 18 and fails.
    // Output without a number gives -1 and ends in the same refusal.
    static const QRegularExpression versao(u"v?(\\d+)"_s);
    const auto m = versao.match(texto);
    const int maior = m.hasMatch() ? m.captured(1).toInt() : -1;
    if (saida.saiuNormalmente && saida.codigo == 0 && maior >= 20) co_return;
    throw ErroDoInstalador(u"Este MCP exige Node.js 20 ou mais recente. Encontrado: "_s +
                           (texto.isEmpty() ? u"não instalado"_s : texto) + u"."_s);
}

// Returns the command line of the installed executable, and throws on failure. `comando` supplies
// only the arguments written after the package's name; the program it names is not run.
QCoro::Task<QString> InstaladorMcpLocal::instalar(ItemDaLojaMcp item, AoProgresso aoProgresso, QString comando) {
    // Only a managed package is installed: any other command line is not the installer's to
    // hand back as reviewed (the page shows it and asks first).
    if (item.estado() != u"disponivel" || !item.instalacaoNpmGerenciada())
        throw ErroDoInstalador(u"Em implementação"_s);
    // The version becomes a folder name and the executable a path part: neither is used
    // before it passes its pattern, whatever the catalogue or the registry say.
    if (!mcp_loja::versaoExata(item.versaoNpm) || !nomeDeExecutavelValido(item.binNpm))
        throw ErroDoInstalador(u"Em implementação"_s);

    co_await validarNodeParaTeste();
    avisar(aoProgresso, u"Conferindo o pacote revisado"_s);
    const Metadados meta = co_await metadata(item.pacoteNpm, item.versaoNpm);
    const QUrl tarball(meta.tarball, QUrl::StrictMode);
    if (!tarball.isValid() || tarball.scheme() != u"https" ||
        tarball.host().compare(hostDoRegistry(), Qt::CaseInsensitive) != 0 || !tarball.userInfo().isEmpty() ||
        !meta.integridade.startsWith(u"sha512-"_s))
        throw ErroDoInstalador(u"O registry não devolveu um pacote verificável."_s);
    // "sha512-" has seven characters; the rest is the digest in base64, decoded here to be
    // compared with raw bytes.
    const QByteArray publicado = QByteArray::fromBase64(meta.integridade.mid(7).toLatin1());
    // Comes before any folder or download, so a refused lock leaves nothing on disk.
    const QList<Dependencia> dependencias = dependenciasDoLock(item, meta.tarball, meta.integridade);

    const QString base = pastaBase().isEmpty() ? pastas::suporteDoApp() : pastaBase();
    const QString raiz = base + u"/mcp/"_s + slugSeguro(item.slug);
    const QString instalacao = raiz + u"/"_s + item.versaoNpm;
    const QString argumentos = argumentosDepoisDoPacoteParaTeste(comando, item.pacoteNpm);
    // The version is part of the path, so this finds only an install of the same version; another
    // one gets its own folder. The executable's presence is what marks an install as finished.
    if (existeArquivo(_executavelEm(instalacao, item.binNpm))) {
        avisar(aoProgresso, u"Pacote instalado"_s, {}, 1.0);
        co_return comandoFinalParaTeste(_executavelEm(instalacao, item.binNpm), argumentos);
    }

    // Microseconds and the process id keep two attempts apart, even from two running copies of the
    // application: neither writes into or cleans up the other's files.
    const QString marca = QString::number(relogio::agoraUs()) + u"-"_s + QString::number(QCoreApplication::applicationPid());
    // Lies beside the final folder, so taking the final name is a rename within one parent folder.
    // Creating it also creates `raiz`.
    const QString preparo = raiz + u"/.install-"_s + marca;
    const QString downloads = base + u"/mcp/downloads"_s;
    const QString parcial = downloads + u"/"_s + slugSeguro(item.slug) + u"-"_s + marca + u".tgz.parcial"_s;
    const QString verificado =
        downloads + u"/"_s + slugSeguro(item.slug) + u"-"_s + item.versaoNpm + u"-"_s + marca + u".tgz"_s;
    const QString deLado = instalacao + u".anterior-"_s + marca;
    if (!QDir().mkpath(preparo) || !QDir().mkpath(downloads))
        throw ErroDoInstalador(u"Não consegui criar "_s + preparo + u"."_s);

    // Runs after success and failure alike. Paths already renamed or removed are skipped by the
    // helpers, so it need not know how far the install got.
    auto limpar = [&] {
        apagarPasta(preparo);
        apagarArquivo(parcial);
        apagarArquivo(verificado);
    };
    // The exception is kept instead of leaving at once, so the rollback and `limpar` finish before
    // the caller sees it.
    std::exception_ptr falha;
    QString final;
    try {
        co_await baixar(meta.tarball, parcial, aoProgresso);
        avisar(aoProgresso, u"Verificando integridade"_s);
        const auto [sha512, sha256] = resumos(parcial);
        if (!iguaisParaTeste(sha512, publicado))
            throw ErroDoInstalador(u"O pacote baixado não confere com o SHA-512 publicado."_s);
        // The store's reviewed digest of the artefact, when it has one, must agree too: the
        // registry alone vouches only for what it serves itself.
        if (item.curadoria) {
            const QString revisado = item.curadoria->integridade();
            if (revisado.startsWith(u"sha256:"_s) &&
                !iguaisParaTeste(sha256, QByteArray::fromHex(revisado.mid(7).toLatin1())))
                throw ErroDoInstalador(u"O pacote baixado não confere com o SHA-256 revisado."_s);
        }
        // The file loses its ".parcial" ending only after the digests agree.
        renomear(parcial, verificado);
        // Every archive the lock names, each checked against its SHA-512 before npm sees it.
        const QString pacotes = preparo + u"/.pacotes"_s;
        if (!QDir().mkpath(pacotes)) throw ErroDoInstalador(u"Não consegui criar "_s + pacotes + u"."_s);
        QHash<QString, QString> arquivos;
        // Number 0 is the package itself, so the dependency at index 0 becomes "1.tgz". The paths
        // are relative to `preparo`, where npm resolves the "file:" entries.
        arquivos.insert(u"node_modules/"_s + item.pacoteNpm, u".pacotes/0.tgz"_s);
        renomear(verificado, pacotes + u"/0.tgz"_s);
        for (qsizetype i = 0; i < dependencias.size(); ++i) {
            const Dependencia& d = dependencias[i];
            const QString relativo = u".pacotes/"_s + QString::number(i + 1) + u".tgz"_s;
            const QString destino = preparo + u"/"_s + relativo;
            co_await baixar(d.endereco, destino, aoProgresso);
            if (!iguaisParaTeste(resumos(destino).first,
                                 QByteArray::fromBase64(d.integridade.mid(7).toLatin1())))
                throw ErroDoInstalador(u"Uma dependência baixada não confere com o SHA-512 revisado."_s);
            arquivos.insert(d.chave, relativo);
        }
        gravarProjetoDoLock(item, preparo, arquivos);
        avisar(aoProgresso, u"Instalando dependências"_s,
               u"O npm está montando o servidor numa pasta privada do Lumora."_s);
        co_await npmCi(preparo, aoProgresso);
        // The archives have served their purpose once npm has unpacked them; removed now, they do
        // not move into the final folder.
        apagarPasta(pacotes);
        if (!existeArquivo(_executavelEm(preparo, item.binNpm)))
            throw ErroDoInstalador(u"O pacote terminou sem criar o executável "_s + item.binNpm + u"."_s);
        // Looked at again because downloads and npm took time since the first test. A finished
        // install is kept, a folder without its executable is moved aside, and a free name is
        // simply taken.
        const QFileInfo atual(instalacao);
        if (atual.isDir() && existeArquivo(_executavelEm(instalacao, item.binNpm))) {
            apagarPasta(preparo); // another attempt finished meanwhile
        } else if (atual.exists()) {
            renomear(instalacao, deLado);
            // Not renomear(), which would throw at once: the old folder must go back to its name
            // first.
            if (!QDir().rename(preparo, instalacao)) {
                if (!QFileInfo::exists(instalacao) && QFileInfo::exists(deLado)) QDir().rename(deLado, instalacao);
                throw ErroDoInstalador(u"Não consegui mover "_s + preparo + u" para "_s + instalacao + u"."_s);
            }
        } else {
            renomear(preparo, instalacao);
        }
        if (!existeArquivo(_executavelEm(instalacao, item.binNpm)))
            throw ErroDoInstalador(u"A instalação segura não encontrou o executável final."_s);
        // The old folder goes only after the new executable has been seen; until then the handler
        // below can still restore it.
        apagarPasta(deLado);
        avisar(aoProgresso, u"Pacote instalado"_s, {}, 1.0);
        final = comandoFinalParaTeste(_executavelEm(instalacao, item.binNpm), argumentos);
    } catch (...) {
        falha = std::current_exception();
        // True only while an old folder is still set aside. If the failed move above already put
        // it back, this is skipped and the restored folder is not deleted.
        if (QFileInfo::exists(deLado)) {
            apagarPasta(instalacao);
            QDir().rename(deLado, instalacao);
        }
    }
    limpar();
    if (falha) std::rethrow_exception(falha);
    co_return final;
}
