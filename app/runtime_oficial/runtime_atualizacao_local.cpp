// The choice of a client executable and its environment. Each probe is a file-existence
// test made on the spot; nothing is cached, so an installation made a moment ago counts.

#include "runtime_oficial/runtime_atualizacao_local.h"

#include "core/nucleo/executar_por_linhas.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"
#include "plataforma/pastas.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace runtime_atualizacao_local {

namespace {

bool ehArquivo(const QString& caminho) {
    return !caminho.isEmpty() && QFileInfo(caminho).isFile();
}

} // namespace

QCoro::Task<std::optional<QString>>
selecionarExecutavelRuntime(ResolvedorDoPath resolvedor, QStringList preferidos, QStringList alternativos) {
    for (const QString& c : preferidos)
        if (ehArquivo(c)) co_return c;
    std::optional<QString> doPath;
    if (resolvedor) doPath = co_await resolvedor();
    const bool achou = doPath && ehArquivo(*doPath);
    if (achou && origemDoCliente(*doPath) != OrigemDoCliente::embutidoNoLumora) co_return doPath;
    for (const QString& c : alternativos)
        if (ehArquivo(c)) co_return c;
    if (achou) co_return doPath;
    co_return std::nullopt;
}

OrigemDoCliente origemDoCliente(const QString& caminho) {
    const QString p = QString(caminho).replace(u'\\', u'/').toLower();
    if (p.contains(u"/data/runtime/codex/")) return OrigemDoCliente::embutidoNoLumora;
    if (p.contains(u"/microsoft/winget/")) return OrigemDoCliente::winget;
    if (p.contains(u"/node_modules/") || p.contains(u"/npm/")) return OrigemDoCliente::npm;
    if (p.contains(u"/.npm-global/") || p.endsWith(u".cmd")) return OrigemDoCliente::npm;
    return OrigemDoCliente::instaladorOficial;
}

Ambiente ambienteComExecutavelNoPath(const Ambiente& ambiente, const QString& executavel) {
    Ambiente copia = ambiente;
    const qsizetype barra = executavel.lastIndexOf(u'/');
    if (barra < 0) return copia;
    const QString pasta = barra == 0 ? QStringLiteral("/") : executavel.left(barra);
    QStringList entradas{pasta};
    const auto existente = ambiente.constFind(QStringLiteral("PATH"));
    if (existente != ambiente.cend())
        for (const QString& e : existente->split(u':'))
            if (!e.isEmpty() && !entradas.contains(e)) entradas << e;
    copia.insert(QStringLiteral("PATH"), entradas.join(u':'));
    return copia;
}

} // namespace runtime_atualizacao_local

// ---- RuntimeOficial: the executable and the environment of a client

namespace {

// "which" answers within this.
constexpr qint64 kPrazoDoWhichMs = 3'000;
constexpr qint64 kTetoDoWhich = 64 * 1024;

// Variables of the person's session that say where a client keeps its settings and who
// runs it; none of them is a secret.
constexpr const char* kVariaveisDaSessao[] = {
    "USER",          "LOGNAME",        "SHELL",          "XDG_CONFIG_HOME",
    "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

QString juntar(const QStringList& partes) {
    return partes.join(u'/');
}

} // namespace

bool RuntimeOficial::runtimeQwen(const QString& runtimeId) {
    return runtimeId == u"qwen" || runtimeId == u"qwen-zai" || runtimeId == u"qwen-deepseek";
}

QCoro::Task<std::optional<QString>> RuntimeOficial::noPathParaTeste(QString comando) {
    const QString which = runtime_oficial::procurarNoPath(QStringLiteral("which"));
    if (which.isEmpty() || comando.isEmpty()) co_return std::nullopt;
    nucleo::Pedido pedido;
    pedido.programa = which;
    pedido.argumentos = {comando};
    nucleo::Resultado r;
    try {
        r = co_await nucleo::executar(std::move(pedido), nucleo::Limites{kTetoDoWhich, kPrazoDoWhichMs});
    } catch (...) {
        co_return std::nullopt;
    }
    if (!r.completo() || !r.saiuNormalmente || r.codigo != 0) co_return std::nullopt;
    static const QRegularExpression quebras(QStringLiteral("[\r\n]+"));
    for (const QString& linha : QString::fromUtf8(r.saida).split(quebras)) {
        const QString l = linha.trimmed();
        if (l.isEmpty()) continue;
        // Only an absolute answer counts: a relative one (an entry "." on PATH) would run
        // whatever file of that name lies in the working folder.
        if (!QDir::isAbsolutePath(l)) co_return std::nullopt;
        co_return l;
    }
    // An empty answer names no file: the bare name would also be a file of the working
    // folder, which is never taken for the client.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> RuntimeOficial::executavel(QString runtimeId) {
    if (!suportadoNoDispositivo(runtimeId)) co_return std::nullopt;
    const QString casa = qEnvironmentVariable("HOME");
    const QString c = comando(runtimeId);
    QStringList preferidos;
    QStringList alternativos;
    if (!casa.isEmpty()) {
        if (runtimeId == u"claude" || runtimeId == u"codex" || runtimeId == u"copilot" ||
            runtimeId == u"muse")
            preferidos << juntar({casa, QStringLiteral(".local"), QStringLiteral("bin"), c});
        else if (runtimeQwen(runtimeId))
            preferidos << juntar(
                {casa, QStringLiteral(".qwen-code"), QStringLiteral("bin"), QStringLiteral("qwen")});
        alternativos << juntar({casa, QStringLiteral(".local"), QStringLiteral("bin"), c})
                     << juntar({casa, QStringLiteral(".npm-global"), QStringLiteral("bin"), c});
    }
    const QStringList doSistema = runtime_oficial::pastasAntesDoPathParaTeste().value_or(
        QStringList{QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")});
    for (const QString& pasta : doSistema)
        alternativos << juntar({pasta, c});
    co_return co_await runtime_atualizacao_local::selecionarExecutavelRuntime(
        [c]() { return noPathParaTeste(c); }, preferidos, alternativos);
}

RuntimeOficial::Ambiente RuntimeOficial::ambienteDoRuntime(const QString& runtimeId) {
    Ambiente ambiente = nucleo::ambienteComProxy();
    for (const char* nome : kVariaveisDaSessao) {
        const QString n = QString::fromLatin1(nome);
        if (qEnvironmentVariableIsSet(nome)) ambiente.insert(n, qEnvironmentVariable(nome));
    }
    if (!runtimeQwen(runtimeId)) return ambiente;
    const QString casa = ambiente.value(QStringLiteral("HOME"), QStringLiteral("."));
    const QString raiz = juntar({casa, QStringLiteral("Library"), QStringLiteral("Application Support"),
                                 QStringLiteral("Chat Lumora IA"), QStringLiteral("runtimes"), runtimeId});
    ambiente.insert(QStringLiteral("QWEN_HOME"), juntar({raiz, QStringLiteral("home")}));
    ambiente.insert(QStringLiteral("QWEN_RUNTIME_DIR"), juntar({raiz, QStringLiteral("runtime")}));
    return ambiente;
}

QCoro::Task<RuntimeOficial::Ambiente> RuntimeOficial::prepararAmbiente(QString runtimeId,
                                                                       std::optional<QString> executavel) {
    Ambiente ambiente = ambienteDoRuntime(runtimeId);
    // The profile's session is the person's alone: its folders are 0700 whatever the umask.
    if (runtimeQwen(runtimeId))
        for (const char* nome : {"QWEN_HOME", "QWEN_RUNTIME_DIR"}) {
            const QString pasta = ambiente.value(QString::fromLatin1(nome));
            pastas::tornarPrivada(QFileInfo(pasta).path());
            pastas::tornarPrivada(pasta);
            if (!QFileInfo(pasta).isDir())
                throw FalhaRuntimeOficial(
                    idioma::t(u"Não foi possível criar a pasta {pasta}."_s).replace(u"{pasta}"_s, pasta));
        }
    if (executavel) co_return runtime_atualizacao_local::ambienteComExecutavelNoPath(ambiente, *executavel);
    co_return ambiente;
}

QString RuntimeOficial::curto(const QString& texto) {
    constexpr qsizetype kMaximo = 500;
    if (texto.size() <= kMaximo) return texto;
    // Counted in characters, so a pair of surrogates is never cut in half.
    qsizetype i = 0;
    for (qsizetype n = 0; n < kMaximo && i < texto.size(); ++n)
        i += (texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) ? 2
                                                                                                         : 1;
    if (i >= texto.size()) return texto;
    return texto.left(i) + u"…";
}
