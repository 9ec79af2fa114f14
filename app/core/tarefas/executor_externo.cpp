#include "core/tarefas/executor_externo.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr char kEsquemaDoCatalogo[] = "lumora.executor-catalog.v1";

QString textoAparado(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v).trimmed() : QString();
}

[[noreturn]] void formato(const QString& motivo) {
    throw json::ErroDeFormato(motivo.toStdString());
}

} // namespace

ConfiguracaoExecutorExterno ConfiguracaoExecutorExterno::fromJson(const Json& objeto) {
    ConfiguracaoExecutorExterno c;
    c.id = textoAparado(objeto, "id");
    c.name = textoAparado(objeto, "name");
    const QString endpoint = textoAparado(objeto, "endpoint");
    c.endpoint = QUrl(endpoint, QUrl::StrictMode);
    if (!endpoint.isEmpty() && !c.endpoint.isValid())
        formato(QStringLiteral("Endereço de executor malformado."));
    c.vaultReference = textoAparado(objeto, "vaultReference");
    const Json* rede = json::campo(objeto, "networkAllowed");
    c.networkAllowed = rede && rede->is_boolean() && rede->get<bool>();
    c.validar();
    return c;
}

Json ConfiguracaoExecutorExterno::toJson() const {
    Json j{{"id", json::js(id)}, {"name", json::js(name)}, {"endpoint", json::js(endpoint.toString())}};
    if (!vaultReference.isEmpty()) j["vaultReference"] = json::js(vaultReference);
    j["networkAllowed"] = networkAllowed;
    return j;
}

void ConfiguracaoExecutorExterno::validar() const {
    static const QRegularExpression padraoDoId(QStringLiteral("^[a-z0-9][a-z0-9._-]{2,127}$"));
    if (!padraoDoId.match(id).hasMatch()) formato(QStringLiteral("ID de executor inválido."));
    if (name.trimmed().isEmpty() || endpoint.host().isEmpty())
        formato(QStringLiteral("Executor sem nome ou endpoint."));
    const QString esquema = endpoint.scheme().toLower();
    const QString host = endpoint.host().toLower();
    const bool local = host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
    // Credentials and commands never travel in clear text off this device.
    if (esquema != u"https" && !(esquema == u"http" && local))
        formato(QStringLiteral("Executor externo exige HTTPS; HTTP só é aceito no próprio aparelho."));
}

CatalogoExecutoresExternos& CatalogoExecutoresExternos::instance() {
    static CatalogoExecutoresExternos catalogo;
    return catalogo;
}

QString CatalogoExecutoresExternos::_arquivo() {
    return pastas::noSuporte(QStringLiteral("executores/catalogo.json"));
}

QCoro::Task<> CatalogoExecutoresExternos::carregar() {
    _configuracoes.clear();
    const QString arquivo = _arquivo();
    if (!QFileInfo::exists(arquivo)) co_return;
    bool invalido = false;
    try {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("não abriu");
        const Json j = json::ler(f.readAll());
        if (!j.is_object() || j.value("schema", Json()) != kEsquemaDoCatalogo)
            formato(QStringLiteral("Catálogo de executores incompatível."));
        QList<ConfiguracaoExecutorExterno> lidas;
        if (const Json* lista = json::campo(j, "executors"); lista && lista->is_array()) {
            for (const Json& e : *lista) {
                if (!e.is_object()) continue;
                ConfiguracaoExecutorExterno c = ConfiguracaoExecutorExterno::fromJson(e);
                for (const auto& ja : lidas)
                    if (ja.id == c.id) formato(u"Executor duplicado: "_qs + c.id + u"."_qs);
                lidas.append(std::move(c));
            }
        }
        _configuracoes = std::move(lidas);
    } catch (...) {
        // One bad entry drops the whole catalogue; the file is kept aside for inspection.
        depuracao::escrever(u"[executores] catálogo ignorado: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
        invalido = true;
    }
    if (invalido) {
        _configuracoes.clear();
        co_await ArquivoAtomico::preservarInvalido(arquivo);
    }
    Q_EMIT mudou();
}

std::optional<ConfiguracaoExecutorExterno> CatalogoExecutoresExternos::porId(const QString& id) const {
    for (const auto& c : _configuracoes)
        if (c.id == id) return c;
    return std::nullopt;
}

QCoro::Task<> CatalogoExecutoresExternos::_gravar() {
    Json lista = Json::array();
    for (const auto& c : _configuracoes)
        lista.push_back(c.toJson());
    const Json conteudo{{"schema", kEsquemaDoCatalogo}, {"executors", std::move(lista)}};
    QDir().mkpath(QFileInfo(_arquivo()).absolutePath());
    co_await ArquivoAtomico::gravarTexto(_arquivo(), json::texto(conteudo));
}

QCoro::Task<> CatalogoExecutoresExternos::salvar(ConfiguracaoExecutorExterno configuracao) {
    configuracao.validar();
    bool trocada = false;
    for (auto& c : _configuracoes)
        if (c.id == configuracao.id) {
            c = configuracao;
            trocada = true;
        }
    if (!trocada) _configuracoes.append(configuracao);
    co_await _gravar();
    Q_EMIT mudou();
}

QCoro::Task<> CatalogoExecutoresExternos::remover(QString id) {
    if (_configuracoes.removeIf([&](const ConfiguracaoExecutorExterno& c) { return c.id == id; }) == 0)
        co_return;
    co_await _gravar();
    Q_EMIT mudou();
}

QCoro::Task<ConfiguracaoExecutorExterno> CatalogoExecutoresExternos::registrarNuvemDaCasa(QString endpoint) {
    ConfiguracaoExecutorExterno c;
    c.id = kIdNuvemDaCasa;
    c.name = QStringLiteral("Nuvem Talvex");
    c.endpoint = QUrl(endpoint.trimmed(), QUrl::StrictMode);
    c.vaultReference = kIdNuvemDaCasa;
    c.networkAllowed = false;
    co_await salvar(c);
    co_return c;
}
