#pragma once

// The settings store: every preference of the system, typed, and the secret vault.
// The root keeps the process's one, opened first by the boot. After `init`, getters are
// synchronous reads from memory; setters change memory at once and report the
// file write's success asynchronously (callers may ignore it).
//
// Split by theme: store.cpp (opening, migrations, owner keys, account wipe),
// store_catalogo.cpp (plain preferences), store_segredos.cpp (vault names and the
// secret-carrying operations), store_tarefa_longa.cpp (long-task limits),
// store_itens.cpp (structured and per-item preferences), store_provedores.cpp
// (provider profiles).

#include "core/base/json.h"
#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/models_provedor.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "core/texto/idioma.h"
#include "data/store_cofre.h"
#include "data/store_preferencias.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using MapaDeInteiros = QMap<QString, qint64>;
using MapaDeTextos = QMap<QString, QString>;
using MapaDeListas = QMap<QString, QStringList>;
using MapaDeObjetos = QMap<QString, Json>;

// A channel with its secret: executor channels and prompt-queue channels.
struct CanalPareado {
    qint64 expiraEm = 0; // seconds since the epoch
    QString id;
    QString segredo;
    bool operator==(const CanalPareado&) const = default;
};

// Compared with an earlier one to see whether the project catalogue changed.
struct RetratoDoCatalogoDeProjetos {
    QString conta;
    std::optional<QString> projetosEm;
    std::optional<QString> projetosApagados;
    bool operator==(const RetratoDoCatalogoDeProjetos&) const = default;
};

struct PreferenciasMemoriaProjeto {
    bool automatica = false;
    bool checkpoints = true;
};

class Store {
public:
    // Made by the root, which keeps the process's one (core/app_state/raiz/objetos_do_store.cpp);
    // unopened until `init`, with `cofre` as its vault.
    explicit Store(std::unique_ptr<CofreSeguro> cofre);

    // The preferences file in Application Support.
    static QString caminhoDasPreferencias();
    // Ends every guest owner: the device id followed by it.
    static QString sufixoDeConvidado() { return QStringLiteral("@aparelho.local"); }

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    // ---- Opening, owner and account (store.cpp)

    // Loads the preferences, measures the computer once per process and runs the
    // start-up migrations. Calling it again repeats the whole opening.
    QCoro::Task<> init();
    bool preferenciasCarregadas() const { return _preferenciasCarregadas; }
    // Incremented at the start of every opening; caches keyed on it empty themselves.
    qint64 aberturas() const { return _aberturas; }
    // For the few parts that keep keys of their own in the same preferences.
    Preferencias& preferencias() { return _p(); }
    CofreSeguro& cofre() { return *_cofre; }
    const HardwareTarefaLonga& hardwareTarefaLonga() const { return _hardware; }

    // SHA-256 hex of "lumora-tarefa-owner-v1:" + the account trimmed and lower-cased.
    static QString chaveDasTarefasDaConta(const QString& conta);
    QString chaveDoDonoDasTarefas() const;
    QString contaLocal() const;
    QCoro::Task<bool> setContaLocal(QString conta);
    qint64 geracaoContaLocal() const { return _geracaoContaLocal; }
    QString donoDasPermissoes() const;

    // Any failure raises CofreIndisponivel with the failure's text.
    QCoro::Task<> gravarSegredo(QString nome, QString valor);
    // Failures reach the caller unchanged.
    QCoro::Task<std::optional<QString>> lerSegredo(QString nome);

    // Wipes the account-scoped data when the person leaves an account.
    QCoro::Task<> apagarDadosDaConta();

    // ---- Plain preferences (store_catalogo.cpp)

    QString idAparelho() const;
    QCoro::Task<bool> setIdAparelho(QString id);
    std::optional<Json> retratoConta() const;
    QCoro::Task<bool> setRetratoConta(std::optional<Json> retrato);
    qint64 lastSync() const;
    QCoro::Task<bool> setLastSync(qint64 segundos);
    bool autoSync() const;
    QCoro::Task<bool> setAutoSync(bool v);
    bool tempoReal() const;
    QCoro::Task<bool> setTempoReal(bool v);
    QString localName() const;
    QCoro::Task<bool> setLocalName(QString nome);
    QString idioma() const;
    // The "idioma" preference as the translation layer keeps it (see Idioma::iniciar).
    Idioma::Preferencia preferenciaDeIdioma();
    QCoro::Task<bool> setIdioma(QString codigo);
    QString pushToken() const;
    QCoro::Task<bool> setPushRegistro();
    bool faxinaDuplicadasFeita() const;
    QCoro::Task<bool> setFaxinaDuplicadasFeita();
    MapaDeInteiros conversasApagadas() const;
    QCoro::Task<bool> setConversasApagadas(MapaDeInteiros mapa);
    MapaDeInteiros conversasAusentesNoServidor() const;
    QCoro::Task<bool> setConversasAusentesNoServidor(MapaDeInteiros mapa);

    std::optional<QString> activeProviderId() const;
    QCoro::Task<bool> definirProvedorAtivo(QString id);
    std::optional<QString> activeConversationId() const;
    QCoro::Task<bool> setActiveConversation(std::optional<QString> id);
    bool defaultZu() const;
    QCoro::Task<bool> setDefaultZu(bool v);
    QString defaultThinking() const;
    QCoro::Task<bool> setDefaultThinking(QString nivel);
    bool defaultVision() const;
    QString defaultWebMode() const;
    bool defaultWeb() const;
    QCoro::Task<bool> setDefaultWebMode(QString modo);
    QString globalSystemPrompt() const;
    bool fallbackCodingAutomatico() const;
    QCoro::Task<bool> setFallbackCodingAutomatico(bool v);
    bool contarUsoIaLocal() const;
    QCoro::Task<bool> setContarUsoIaLocal(bool v);
    bool chaveNaNuvem() const;
    QCoro::Task<bool> setChaveNaNuvem(bool v);
    bool protegerSegredosApis() const;
    QCoro::Task<bool> setProtegerSegredosApis(bool v);

    // The tone's name: "amigavel", "profissional", "direta", "fria" or "personalizada".
    QString personalidade() const;
    QCoro::Task<bool> setPersonalidade(QString tom);
    static QString personalidadePadrao();
    QString personalidadePersonalizada() const;
    // The style instruction of every turn, from the stored tone and custom text.
    QString instrucaoDePersonalidade() const;
    QCoro::Task<bool> setPersonalidadePersonalizada(QString texto);
    bool titulosAutomaticos() const;
    QCoro::Task<bool> setTitulosAutomaticos(bool v);
    bool autoCompact() const;
    qint64 compactLimit() const;
    bool memoriaAtiva() const;
    QCoro::Task<bool> setMemoriaAtiva(bool v);
    qint64 memoriaCada() const;
    qint64 memoriaContador() const;
    QCoro::Task<bool> setMemoriaContador(qint64 v);
    bool showReasoning() const;
    QCoro::Task<bool> setShowReasoning(bool v);
    bool sendOnEnter() const;
    QCoro::Task<bool> setSendOnEnter(bool v);
    bool recolherFerramentasConcluidas() const;
    QCoro::Task<bool> setRecolherFerramentasConcluidas(bool v);
    bool acompanharResposta() const;
    QCoro::Task<bool> setAcompanharResposta(bool v);
    bool somAoTerminar() const;
    bool vibrarAoTerminar() const;

    // "light", "dark" or "system"; anything else reads as "system".
    QString modoDoTema() const;
    QCoro::Task<bool> setThemeMode(QString modo);
    double fontScale() const;
    QCoro::Task<bool> setFontScale(double escala);
    QString layoutDaConversa() const;
    QCoro::Task<bool> setLayoutDaConversa(QString layout);
    QString tamanhoDosCartoesDeFontes() const;
    QCoro::Task<bool> setTamanhoDosCartoesDeFontes(QString tamanho);
    bool mostrarCartoesDeFontes() const;
    QCoro::Task<bool> setMostrarCartoesDeFontes(bool v);
    QString estiloDosLinksDaConversa() const;
    QCoro::Task<bool> setEstiloDosLinksDaConversa(QString estilo);
    QString densidadeDaConversa() const;
    QCoro::Task<bool> setDensidadeDaConversa(QString densidade);
    bool lateralRecolhida() const;
    QCoro::Task<bool> setLateralRecolhida(bool v);
    QCoro::Task<bool> setLateralMovel(QString modo);
    std::optional<QString> janela() const;
    QCoro::Task<bool> setJanela(QString texto);

    bool avisosDesktop() const;
    QCoro::Task<bool> setAvisosDesktop(bool v);
    bool ocultarConteudoDosAvisos() const;
    bool fecharNaBandeja() const;
    QCoro::Task<bool> setFecharNaBandeja(bool v);
    bool pulaBoasVindas() const;
    QCoro::Task<bool> setPulaBoasVindas();
    bool autoUpdate() const;
    qint64 versaoNovaAvisada() const;
    QCoro::Task<bool> setVersaoNovaAvisada(qint64 versao);
    QCoro::Task<bool> setCasaJaOferecida();

    std::optional<QString> agrupamentoSalvo() const;
    QCoro::Task<bool> setAgrupamento(QString agrupamento);
    QString estiloLista() const;
    QCoro::Task<bool> setEstiloLista(QString estilo);
    qint64 ordemPastasEm() const;
    QCoro::Task<bool> setOrdemPastasEm(qint64 segundos);
    std::optional<QString> projetos() const;
    QCoro::Task<bool> setProjetos(QString texto);
    bool aprovarAntesDeGravar() const;
    QCoro::Task<bool> setAprovarAntesDeGravar(bool v);
    bool sincronizarImportacoes() const;
    QCoro::Task<bool> setSincronizarImportacoes(bool v);

    QString mcpContaDona() const;
    // An empty text removes the key.
    QCoro::Task<bool> setMcpContaDona(QString conta);
    std::optional<QStringList> mcpConversasLegadas() const;
    QCoro::Task<bool> setMcpConversasLegadas(QStringList ids);

    std::optional<QString> chavesConhecidas() const;
    QCoro::Task<bool> setChavesConhecidas(QString texto);

    // The inbox page's chosen origin for a signed-in account ("mensagens.origem." + its id).
    QString origemDasMensagens(const QString& conta) const;
    QCoro::Task<bool> setOrigemDasMensagens(QString conta, QString origem);

    bool compartilharMetricasCodigo() const;
    QCoro::Task<bool> setCompartilharMetricasCodigo(bool v);
    bool isolamentoGit() const;
    QCoro::Task<bool> setIsolamentoGit(bool v);
    // 0 or less reads and is stored as 15; others are held to 1..100.
    qint64 worktreesLimite() const;
    QCoro::Task<bool> setWorktreesLimite(qint64 limite);
    bool worktreesLimpezaAutomatica() const;
    QCoro::Task<bool> setWorktreesLimpezaAutomatica(bool v);
    bool worktreesBuscarUpstream() const;
    QCoro::Task<bool> setWorktreesBuscarUpstream(bool v);
    QString raizWorktrees() const;
    QCoro::Task<bool> setRaizWorktrees(QString pasta);
    bool metricasCoding() const;
    QCoro::Task<bool> setMetricasCoding(bool v);
    std::optional<QString> eventosMetricasCoding() const;
    QCoro::Task<bool> setEventosMetricasCoding(QString texto);
    QCoro::Task<bool> limparEventosMetricasCoding();
    bool metricasCodingSincronizadas() const;
    QCoro::Task<bool> setMetricasCodingSincronizadas(bool v);

    bool integracaoNavegadorAtiva() const;
    QCoro::Task<bool> setIntegracaoNavegadorAtiva(bool v);
    QString politicaSitesNavegador() const;
    QCoro::Task<bool> setPoliticaSitesNavegador(QString politica);
    QString destinoPrevia() const;
    QCoro::Task<bool> setDestinoPrevia(QString destino);
    QString ultimoAbrirCom() const;
    QCoro::Task<bool> setUltimoAbrirCom(QString destino);
    QString cofreObsidian() const;
    // The team the person picked last ("equipe_ativa"); none when never picked.
    std::optional<QString> equipeAtiva() const;
    QCoro::Task<bool> setEquipeAtiva(QString id);
    QCoro::Task<bool> setCofreObsidian(QString pasta);
    std::optional<QString> activeSearchServerId() const;
    QCoro::Task<bool> setActiveSearchServer(QString id);
    std::optional<QString> perfisAgente() const;
    QCoro::Task<bool> setPerfisAgente(QString texto);

    // ---- Provider profiles (store_provedores.cpp)

    // The profiles kept in the preference "providers" (a JSON list of profile objects),
    // in list order; none when it is absent or empty. A list that cannot be read throws
    // json::ErroDeFormato rather than losing profiles on the next save.
    QList<ProviderProfile> loadProviders() const;
    // Writes the whole list, in order; keys stay in the vault (writeKey), and so do the
    // credentials typed into a base address ("https://ana:…@host", "?key=…"): the preference
    // holds the address without them ("url_no_cofre"), the vault the whole one, which loading
    // puts back while the stored address is the same. False, with nothing written, when the
    // vault refuses them.
    QCoro::Task<bool> saveProviders(QList<ProviderProfile> perfis);

    // ---- Vault names and secret-carrying operations (store_segredos.cpp)

    // A provider key; none when nothing is stored. A vault that fails raises
    // CofreIndisponivel: a locked vault is never an empty key to send, show or overwrite.
    QCoro::Task<std::optional<QString>> readKey(QString nome);
    QCoro::Task<> writeKey(QString nome, QString valor);
    // A key the vault could not remove raises CofreIndisponivel.
    QCoro::Task<> deleteKey(QString nome);
    QCoro::Task<std::optional<QString>> readSearchKey(QString id);
    QCoro::Task<> writeSearchKey(QString id, QString valor);
    QCoro::Task<> deleteSearchKey(QString id);

    QCoro::Task<QMap<QString, QString>> tokensNavegador();
    QCoro::Task<> salvarTokensNavegador(QMap<QString, QString> tokens);

    QString donoDasCredenciaisSshParaTeste() const;
    QCoro::Task<std::optional<QString>> readSshPassword(QString host, int porta, QString usuario);
    QCoro::Task<> writeSshPassword(QString host, int porta, QString usuario, QString senha);
    QCoro::Task<> deleteSshPassword(QString host, int porta, QString usuario);
    std::optional<QString> readSshKeyPath(const QString& host, int porta, const QString& usuario);
    QCoro::Task<bool> writeSshKeyPath(QString host, int porta, QString usuario, QString caminho);
    QCoro::Task<bool> deleteSshKeyPath(QString host, int porta, QString usuario);
    std::optional<qint64> readSshLastConnection(const QString& host, int porta, const QString& usuario) const;
    QCoro::Task<bool> writeSshLastConnection(QString host, int porta, QString usuario, qint64 segundos);
    // The person's answer, for the signed-in owner, to Lumora keeping ~/.lumora on that server;
    // none when never asked.
    std::optional<bool> readSshCasaRemota(const QString& host, int porta, const QString& usuario) const;
    QCoro::Task<bool> writeSshCasaRemota(QString host, int porta, QString usuario, bool permitida);
    // The same for appending the conversations' answers to ~/.lumora/chats on that server.
    std::optional<bool> readSshArquivoDeConversas(const QString& host, int porta,
                                                  const QString& usuario) const;
    QCoro::Task<bool> writeSshArquivoDeConversas(QString host, int porta, QString usuario, bool permitido);
    QCoro::Task<> adotarCredenciaisSshSemDono(QString host, int porta, QString usuario);

    QCoro::Task<> salvarTokenMcp(QString slug, QString token);
    QCoro::Task<> apagarTokenMcp(QString slug);
    std::optional<QString> servidoresMcp() const;
    QCoro::Task<> setServidoresMcp(QString texto);
    std::vector<Json> filaSyncMcp() const;
    QCoro::Task<> setFilaSyncMcp(std::vector<Json> entradas);
    // In-memory MCP tokens by slug, and the slugs whose token the vault could not give.
    const QMap<QString, QString>& tokensMcp() const { return _tokensMcp; }
    const QSet<QString>& tokensMcpIndisponiveis() const { return _tokensMcpIndisponiveis; }
    // The whole address (credentials included) of a server whose stored address lost them
    // ("url_no_cofre"), kept in the vault; the preferences never hold them. Saving raises
    // CofreIndisponivel when the vault refuses; removing one that is missing does nothing.
    QCoro::Task<> salvarUrlMcp(QString slug, QString url);
    QCoro::Task<> apagarUrlMcp(QString slug);
    // In memory by slug, read at the opening.
    const QMap<QString, QString>& urlsMcp() const { return _urlsMcp; }

    QCoro::Task<> salvarCanalExecutor(QString id, QString segredo, qint64 expiraEm);
    QCoro::Task<std::vector<CanalPareado>> canaisExecutor();
    bool canalExecutorAtivo(const QString& id) const;

    QCoro::Task<> salvarCanalDaFila(QString id, QString segredo, qint64 expiraEm);
    QCoro::Task<std::vector<CanalPareado>> canaisFilaPrompts();
    // This device's 32-byte private key for shared queues; `gerar` makes one on first use.
    QCoro::Task<QByteArray> privadaFilaPrompts(QString contaId, QString aparelhoId,
                                               std::function<QByteArray()> gerar);
    QCoro::Task<std::optional<QString>> lerConteudoDaFila(QString filaId);
    QCoro::Task<> salvarConteudoDaFila(QString filaId, QString texto);
    // The lease tokens of a shared queue's pending finishes (a JSON object item id -> token),
    // kept in the vault beside the queue's saved state; an empty text removes them.
    QCoro::Task<std::optional<QString>> lerLeasesDaFila(QString filaId);
    QCoro::Task<> salvarLeasesDaFila(QString filaId, QString texto);

    static QString slugMcpParaTeste(const Json& servidor);
    static QString digest(const QString& texto);

    // ---- Long-task limits (store_tarefa_longa.cpp)

    PerfilTarefaLonga perfilTarefaLonga() const;
    LimitesTarefaLonga limitesPerfilTarefaLonga() const;
    LimitesTarefaLonga limitesParaHardware(const HardwareTarefaLonga& hardware) const;
    qint64 maxTarefasLongasSimultaneas() const;
    qint64 maxProcessosLocaisTarefaLonga() const;
    qint64 maxProcessosPorTarefaLonga() const;
    qint64 memoriaMaximaPorTarefaLongaMb() const;
    qint64 cpuMaximaPorTarefaLongaPercentual() const;
    qint64 reservaMinimaDiscoTarefaLongaMb() const;
    QCoro::Task<> setMaxTarefasLongasSimultaneas(qint64 v);
    QCoro::Task<> setMaxProcessosLocaisTarefaLonga(qint64 v);
    QCoro::Task<> setMaxProcessosPorTarefaLonga(qint64 v);
    QCoro::Task<> setMemoriaMaximaPorTarefaLongaMb(qint64 v);
    QCoro::Task<> setCpuMaximaPorTarefaLongaPercentual(qint64 v);
    QCoro::Task<> setReservaMinimaDiscoTarefaLongaMb(qint64 v);
    QCoro::Task<> setPerfilTarefaLonga(PerfilTarefaLonga perfil,
                                       std::optional<HardwareTarefaLonga> hardware = {});
    QCoro::Task<> registrarProtecaoTarefaLonga();
    QString avisoProtecaoTarefaLonga() const;
    QString politicaRedeTarefaLonga() const;
    QCoro::Task<bool> setPoliticaRedeTarefaLonga(QString politica);
    QString perdaSshTarefaLonga() const;
    QCoro::Task<bool> setPerdaSshTarefaLonga(QString acao);
    QString perdaRedeTarefaLonga() const;
    QCoro::Task<bool> setPerdaRedeTarefaLonga(QString acao);
    qint64 duracaoMaximaTarefaLongaMinutos() const;
    QCoro::Task<bool> setDuracaoMaximaTarefaLongaMinutos(qint64 minutos);
    qint64 orcamentoTarefaLongaCentavos() const;
    QCoro::Task<bool> setOrcamentoTarefaLongaCentavos(qint64 centavos);
    bool continuarTarefaLongaAutomaticamente() const;
    QCoro::Task<bool> setContinuarTarefaLongaAutomaticamente(bool v);
    bool tarefasLongasAtivas() const;
    QCoro::Task<bool> setTarefasLongasAtivas(bool v);

    // ---- Structured and per-item preferences (store_itens.cpp)

    MapaDeInteiros projetosEm() const;
    QCoro::Task<bool> setProjetosEm(MapaDeInteiros mapa);
    MapaDeInteiros projetosApagados() const;
    QCoro::Task<bool> setProjetosApagados(MapaDeInteiros mapa);
    MapaDeInteiros pastasEm() const;
    QCoro::Task<bool> setPastasEm(MapaDeInteiros mapa);
    MapaDeInteiros pastasApagadas() const;
    QCoro::Task<bool> setPastasApagadas(MapaDeInteiros mapa);
    MapaDeListas mcpsPorConversa() const;
    QCoro::Task<bool> setMcpsPorConversa(MapaDeListas mapa);
    MapaDeListas mcpsCravados() const;
    QCoro::Task<bool> setMcpsCravados(MapaDeListas mapa);
    MapaDeObjetos avisosMcp() const;
    QCoro::Task<bool> setAvisosMcp(MapaDeObjetos mapa);
    MapaDeTextos categoriasMcp() const;
    QCoro::Task<bool> setCategoriasMcp(MapaDeTextos mapa);
    MapaDeTextos resumosConversas() const;
    QCoro::Task<bool> setResumosConversas(MapaDeTextos mapa);
    std::optional<Json> areaTrabalho() const;
    QCoro::Task<bool> setAreaTrabalho(Json objeto);

    std::vector<Json> loadSearchServers() const;
    QCoro::Task<bool> saveSearchServers(std::vector<Json> servidores);
    QStringList pastas() const;
    QCoro::Task<bool> setPastas(QStringList pastas);
    QStringList ordemPastas() const;
    QCoro::Task<bool> setOrdemPastas(QStringList ordem);
    QStringList gruposRecolhidos() const;
    QCoro::Task<bool> setGruposRecolhidos(QStringList grupos);
    QStringList sitesBloqueadosNavegador() const;
    QCoro::Task<bool> setSitesBloqueadosNavegador(QStringList sites);
    QSet<QString> fontesDeImportacaoSincronizadas() const;
    QCoro::Task<bool> setFontesDeImportacaoSincronizadas(QStringList fontes);
    RetratoDoCatalogoDeProjetos retratoDoCatalogoDeProjetos() const;

    QString chaveDasPermissoes(const QString& projeto) const;
    std::optional<QString> lerPermissoesDoProjeto(const QString& projeto) const;
    QCoro::Task<bool> gravarPermissoesDoProjeto(QString projeto, QString texto);
    QString chaveMemoriaProjetoParaTeste(const QString& projeto) const;
    PreferenciasMemoriaProjeto preferenciasMemoriaProjeto(const QString& projeto) const;
    QCoro::Task<bool> setPreferenciaMemoriaProjeto(QString projeto, QString nome, bool valor);
    QString chaveArquivadasParaTeste() const;
    QSet<QString> conversasArquivadas() const;
    QCoro::Task<bool> definirConversaArquivada(QString conversaId, bool arquivada);
    QString chaveMensagensFixadasParaTeste(const QString& conversaId) const;
    QStringList mensagensFixadas(const QString& conversaId) const;
    QCoro::Task<bool> salvarMensagensFixadas(QString conversaId, QStringList ids);
    QString filaPromptsSalva(const QString& filaId) const;
    QCoro::Task<bool> salvarFilaPrompts(QString filaId, QString texto);
    QString historicoFilaPrompts() const;
    QCoro::Task<bool> salvarHistoricoFilaPrompts(QString texto);
    std::optional<QString> lerDiarioConexoes(const QString& conta) const;
    QCoro::Task<bool> gravarDiarioConexoes(QString conta, QString texto);
    // The MCP server's own event subscription id under "mcp_eventos_remoto:" + the rest of the key.
    std::optional<QString> lerIdRemotoMcp(const QString& resto) const;
    QCoro::Task<bool> gravarIdRemotoMcp(QString resto, QString id);
    QCoro::Task<bool> removerIdRemotoMcp(QString resto);
    static QString chaveConexaoAutomaticaParaTeste(const QString& conta);
    std::optional<QString> lerConexaoAutomatica(const QString& conta) const;
    QCoro::Task<bool> gravarConexaoAutomatica(QString conta, QString texto);
    bool pushLigado(const QString& tipo) const;
    bool conviteAprenderVisto() const;
    QCoro::Task<> setConviteAprenderVisto();
    std::optional<QString> aprenderEstado(const QString& itemId) const;
    QCoro::Task<> setAprenderEstado(QString itemId, QString texto);
    std::optional<QString> wikiCache(const QString& artigo) const;
    // Writes run one at a time in call order; the caller sees its own write's failure.
    QCoro::Task<> setWikiCache(QString artigo, QString texto);

private:
    // The opened preferences; using them before `init` is a usage error.
    Preferencias& _p() const;
    bool _bool(const QString& chave, bool padrao) const;
    qint64 _inteiro(const QString& chave, qint64 padrao) const;
    QString _texto(const QString& chave, const QString& padrao = {}) const;
    std::optional<QString> _textoOuNada(const QString& chave) const;
    QCoro::Task<bool> _gravar(QString chave, ValorDePreferencia valor);
    QCoro::Task<bool> _remover(QString chave);
    QCoro::Task<bool> _gravarJson(QString chave, const Json& valor);

    // Vault operations whose failures are swallowed: none, or nothing done.
    QCoro::Task<std::optional<QString>> _lerOuNada(QString nome);
    QCoro::Task<> _apagarIgnorando(QString nome);
    QCoro::Task<> _migrarPermissoes();
    QCoro::Task<> _migrarPersonalidade();
    QCoro::Task<> _migrarECarregarTokensMcp();
    // Base addresses of provider profiles: an older list's credentials move to the vault, and
    // the vault's addresses are read for the profiles marked "url_no_cofre".
    QCoro::Task<> _migrarECarregarUrlsDeProvedores();
    Json _redigirServidorMcp(const Json& servidor, std::vector<std::pair<QString, QString>>& tokens) const;
    Json _redigirFilaMcp(const Json& entrada, std::vector<std::pair<QString, QString>>& tokens) const;
    QCoro::Task<bool> _guardarTokenMcp(QString slug, QString token);
    QCoro::Task<> _guardarTokensOuRecusar(std::vector<std::pair<QString, QString>> tokens);
    // Executor channel id to expiry, in the stored order; unreadable gives none.
    std::vector<std::pair<QString, qint64>> _metadadosCanaisExecutor() const;
    QCoro::Task<bool> _gravarMetadadosCanaisExecutor(const std::vector<std::pair<QString, qint64>>& canais);
    QString _chaveCanaisDaFila(const QString& dono) const;
    QString _nomeSenhaSsh(const QString& host, int porta, const QString& usuario) const;
    QString _chaveSshPorDono(QLatin1String prefixo, const QString& dono, const QString& host, int porta,
                             const QString& usuario) const;
    qint64 _limiteCustom(QLatin1String chave, qint64 padrao, qint64 minimo, qint64 maximo) const;
    QCoro::Task<> _gravarWiki(QString artigo, QString texto);

    std::unique_ptr<CofreSeguro> _cofre;
    QMap<QString, QString> _tokensMcp;
    QMap<QString, QString> _urlsMcp;
    // Provider id to its whole base address, and the ids the list marks as having one.
    QMap<QString, QString> _urlsDeProvedores;
    QSet<QString> _provedoresComUrlNoCofre;
    QSet<QString> _tokensMcpIndisponiveis;
    std::unique_ptr<Preferencias> _prefs;
    struct GravacaoWiki;
    std::shared_ptr<GravacaoWiki> _gravacaoWiki;
    bool _preferenciasCarregadas = false;
    qint64 _aberturas = 0;
    HardwareTarefaLonga _hardware;
    mutable QString _contaDoDonoEmCache = QString(QChar(u'\0'));
    mutable QString _chaveDoDonoEmCache;
    qint64 _geracaoContaLocal = 0;
    // Lets a write still waiting in the wiki chain see that its store is gone.
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    QCoro::Task<> _personalizarRecurso(QString chave, qint64 valor,
                                       std::optional<HardwareTarefaLonga> hardware = {});
    MapaDeInteiros _mapa(const QString& chave) const;
    static QString _chaveDiarioConexoes(const QString& conta);
};
