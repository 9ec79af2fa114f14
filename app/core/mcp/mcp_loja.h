#pragma once

// The MCP store: the catalogue the account service publishes, each entry read into an item
// with its tools and its curation record, the public entries kept, and whether each item
// is offered ("disponivel") or shown as not ready ("em_implementacao").

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <optional>

// One tool the store declares for a server.
struct FerramentaDaLoja {
    QString nome;
    QString descricao;
    QString acesso = QStringLiteral("desconhecido");
    QString evidencia;

    // Throws json::ErroDeFormato when the value is not an object.
    static FerramentaDaLoja fromJson(const Json& valor);
    // "leitura", "escrita" or "leitura_escrita", with evidence that is not blank.
    bool escopoRevisado() const;
};

// The curation record of an entry, read-only.
class CuradoriaMcp {
public:
    // An object whose keys are all texts; any other value gives an empty record.
    static CuradoriaMcp fromJson(const Json& valor);

    int formato() const;
    QString estadoAuditoria() const { return texto("estado_auditoria"); }
    QString licencaCodigo() const { return texto("licenca_codigo"); }
    QString licencaDocumentacao() const { return texto("licenca_documentacao"); }
    QString evidenciaLicenca() const { return texto("evidencia_licenca"); }
    QString commit() const { return texto("commit"); }
    QString artefato() const { return texto("artefato"); }
    QString integridade() const { return texto("integridade"); }
    QString destino() const { return texto("destino"); }
    QString credencial() const { return texto("credencial"); }
    QString risco() const { return texto("risco"); }
    QString revisor() const { return texto("revisor"); }
    QString revisadoEm() const { return texto("revisado_em"); }
    bool escopoCompleto() const { return _flag("escopo_completo"); }
    QString fonteEscopo() const { return texto("fonte_escopo"); }
    QString ensaioRuntime() const { return texto("ensaio_runtime"); }
    QString evidenciaEnsaio() const { return texto("evidencia_ensaio"); }
    bool telemetriaDesligada() const { return _flag("telemetria_desligada"); }
    bool cruxDesligado() const { return _flag("crux_desligado"); }

    // The strict audit rule: every check passes, in order.
    bool homologada() const;
    // A text key's value trimmed, "" for any other kind.
    QString texto(const char* chave) const;

private:
    bool _flag(const char* chave) const;
    Json _mapa = Json::object();
};

// One entry of the store. (The plugin store has its own item record; this one is the MCP's.)
struct ItemDaLojaMcp {
    QString slug, nome, descricao, categoria;
    QString visibilidade = QStringLiteral("fechada");
    QString url, comando;
    QString pacoteNpm, versaoNpm, binNpm;
    // The reviewed package-lock of the install ("lock_npm"): every dependency with its exact
    // version, address and SHA-512. Nothing when the catalogue has none.
    Json lockNpm;
    bool usaContaDeclarado = false;
    bool recomendado = false;
    bool exclusivo = false;
    bool permiteProjetoLocal = false;
    bool permiteProjetoRemoto = false;
    QList<FerramentaDaLoja> ferramentas;
    QString revisor, revisadoEm;
    QStringList plataformas;
    QString requisitos;
    bool exigeConfiguracao = false;
    QString estadoDeclarado = QStringLiteral("disponivel");
    std::optional<CuradoriaMcp> curadoria;
    bool candidato = false;

    // Lenient for texts and flags; throws json::ErroDeFormato for an entry, a tool or a list
    // of the wrong JSON kind.
    static ItemDaLojaMcp fromJson(const Json& valor);

    // "disponivel", "em_implementacao", a declared state, or "nao_revisado": a local item
    // that is not a managed install (its catalogue command would run as written), offered
    // only with that command shown and confirmed by the person.
    QString estado() const;
    bool local() const { return !comando.isEmpty(); }
    bool instalacaoNpmGerenciada() const;
    bool usaConta() const;
    bool compativelCom(const QString& plataforma) const;
    // `estado` for a managed or remote item; "nao_revisado" in place of "disponivel" for the
    // other local ones.
    QString naoRevisadoSeSolto(const QString& estado) const;
};

struct ResultadoLojaMcp {
    QList<ItemDaLojaMcp> itens;
    std::optional<QString> erro;
};

namespace mcp_loja {

inline constexpr qint64 kPrazoMs = 10'000;
inline constexpr char16_t kNaoRevisado[] = u"nao_revisado";

// "^\d+\.\d+\.\d+(-prerelease)?(+build)?$": an exact version, no ranges or tags.
bool versaoExata(const QString& versao);

// The catalogue at the base URL's scheme, host and port, path "/mcp/catalogo.json", no
// credentials, at most 10 s; over https only (plain http to this machine alone, as tests
// serve it); never throws: every failure is the error text.
QCoro::Task<ResultadoLojaMcp> buscarLojaMcpDetalhado(QString baseUrl, QNetworkAccessManager* cliente);
inline QCoro::Task<ResultadoLojaMcp> buscarLojaMcpDetalhado(QString baseUrl) {
    return buscarLojaMcpDetalhado(std::move(baseUrl), nullptr);
}

// Public visibility, and not one of the built-in servers.
bool itemPertenceAoCatalogoMcp(const ItemDaLojaMcp& item);

// What this desktop calls itself among an item's platforms.
QString plataformaDesteAparelho();

} // namespace mcp_loja
