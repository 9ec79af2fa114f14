// Plain preferences of the settings store: one key each, with its default and the
// rule its setter applies.

#include "data/personalidade.h"
#include "data/store.h"

#include "data/store_chaves.h"

#include <algorithm>

namespace ch = store_chaves;

namespace {

// The text when it is one of the accepted ones, else the fallback.
QString umDe(const QString& texto, std::initializer_list<const char16_t*> aceitos, const QString& padrao) {
    // The match is exact and case-sensitive, with no trimming: for the theme list, "dark" passes
    // while "Dark" or " dark" gives the fallback. A caller that wants a looser match has to
    // normalise the text first, as defaultWebMode() does.
    for (const char16_t* a : aceitos) {
        if (texto == QStringView(a)) return texto;
    }
    return padrao;
}

// Shared by worktreesLimite() and its setter so that reading and writing obey one rule. Zero and
// negatives mean "use the default" and are not pulled up to the minimum: 0 and -3 both give 15, 1
// stays 1, 40 stays 40 and 250 becomes 100.
qint64 limiteDeWorktrees(qint64 v) {
    // The test for zero or less must come before the clamp, which alone would turn 0 into 1
    // instead of 15.
    return v <= 0 ? 15 : std::clamp<qint64>(v, 1, 100);
}

} // namespace

// ---- Account, device and synchronisation

QString Store::idAparelho() const {
    // Most getters here follow this shape: a helper reads the key and a default stands in when
    // there is no value, so calling one writes nothing.
    return _texto(ch::idAparelho);
}
QCoro::Task<bool> Store::setIdAparelho(QString id) {
    // Setters like this one are not coroutines themselves; they hand back the task made by
    // _gravar, and its bool is the only report of whether the write worked.
    return _gravar(ch::idAparelho, std::move(id));
}
qint64 Store::lastSync() const {
    // Counted in seconds, as the setter's parameter says. An unset key gives 0, which a caller
    // cannot tell apart from a stored 0.
    return _inteiro(ch::lastSync, 0);
}
QCoro::Task<bool> Store::setLastSync(qint64 segundos) {
    return _gravar(ch::lastSync, segundos);
}
bool Store::autoSync() const {
    return _bool(ch::autoSync, true);
}
QCoro::Task<bool> Store::setAutoSync(bool v) {
    return _gravar(ch::autoSync, v);
}
bool Store::tempoReal() const {
    return _bool(ch::tempoReal, true);
}
QCoro::Task<bool> Store::setTempoReal(bool v) {
    return _gravar(ch::tempoReal, v);
}
QString Store::localName() const {
    return _texto(ch::localName);
}
QCoro::Task<bool> Store::setLocalName(QString nome) {
    return _gravar(ch::localName, std::move(nome));
}
QString Store::idioma() const {
    return _texto(ch::idioma);
}
QCoro::Task<bool> Store::setIdioma(QString codigo) {
    return _gravar(ch::idioma, std::move(codigo));
}
QString Store::pushToken() const {
    return _texto(ch::pushToken);
}
// Takes no value: it writes an empty text under pushRegistro. That key is separate from the one
// pushToken() reads, so the token itself is left as it was.
QCoro::Task<bool> Store::setPushRegistro() {
    return _gravar(ch::pushRegistro, QString());
}
bool Store::faxinaDuplicadasFeita() const {
    return _bool(ch::faxinaDuplicadas, false);
}
// A one-way mark: it can only be set to true here, and until then faxinaDuplicadasFeita() answers
// false.
QCoro::Task<bool> Store::setFaxinaDuplicadasFeita() {
    return _gravar(ch::faxinaDuplicadas, true);
}

// ---- Providers and defaults for new conversations

std::optional<QString> Store::activeProviderId() const {
    // Returned as an optional so that a caller can handle "no provider chosen" as its own case
    // instead of comparing with a default id.
    return _textoOuNada(ch::provedorAtivo);
}
QCoro::Task<bool> Store::definirProvedorAtivo(QString id) {
    return _gravar(ch::provedorAtivo, std::move(id));
}
std::optional<QString> Store::activeConversationId() const {
    return _textoOuNada(ch::activeConversation);
}
QCoro::Task<bool> Store::setActiveConversation(std::optional<QString> id) {
    // No id deletes the key instead of storing an empty text, which keeps "no active conversation"
    // a missing value for activeConversationId().
    if (!id) return _remover(ch::activeConversation);
    return _gravar(ch::activeConversation, *id);
}
bool Store::defaultZu() const {
    return _bool(ch::defZu, false);
}
QCoro::Task<bool> Store::setDefaultZu(bool v) {
    return _gravar(ch::defZu, v);
}
QString Store::defaultThinking() const {
    // Neither this getter nor its setter checks the level against a list, so whatever text was
    // stored comes back and a reader must cope with levels it does not know.
    return _texto(ch::defThinking, QStringLiteral("auto"));
}
QCoro::Task<bool> Store::setDefaultThinking(QString nivel) {
    return _gravar(ch::defThinking, std::move(nivel));
}
bool Store::defaultVision() const {
    return _bool(ch::defVision, true);
}

// Two keys take part. The text in defWebMode wins when it is valid, after trimming and lowering,
// so " ON " reads as "on". Otherwise the boolean defWeb decides: true gives "on", while false or
// unset gives "auto". "off" can therefore come only from the text key, never from the boolean.
QString Store::defaultWebMode() const {
    const QString modo = _texto(ch::defWebMode).trimmed().toLower();
    if (modo == u"auto" || modo == u"on" || modo == u"off") return modo;
    return _bool(ch::defWeb, false) ? QStringLiteral("on") : QStringLiteral("auto");
}

// Derived from the mode and not read straight from defWeb, so "auto" counts as enabled. With both
// keys unset the mode is "auto" and this returns true, even though the boolean's own default is
// false.
bool Store::defaultWeb() const {
    return defaultWebMode() != u"off";
}

// Keeps the text key and the boolean in step: "auto" and "on" store true beside the mode, "off"
// stores false. Unlike the getter it does not trim or lower, so "ON" is saved as "auto"; callers
// must pass the exact lower-case word.
QCoro::Task<bool> Store::setDefaultWebMode(QString modo) {
    const QString guardado = umDe(modo, {u"auto", u"on", u"off"}, QStringLiteral("auto"));
    const bool ok = co_await _gravar(ch::defWebMode, guardado);
    // Runs even when the first write failed, since each result is kept in its own variable. The
    // two writes are separate steps, so one can succeed without the other; the method returns true
    // only if both did.
    const bool okWeb = co_await _gravar(ch::defWeb, guardado != u"off");
    co_return ok&& okWeb;
}

QString Store::globalSystemPrompt() const {
    return _texto(ch::systemPrompt);
}
bool Store::fallbackCodingAutomatico() const {
    return _bool(ch::fallbackCodingAutomatico, true);
}
QCoro::Task<bool> Store::setFallbackCodingAutomatico(bool v) {
    return _gravar(ch::fallbackCodingAutomatico, v);
}
bool Store::contarUsoIaLocal() const {
    return _bool(ch::contarUsoIaLocal, false);
}
QCoro::Task<bool> Store::setContarUsoIaLocal(bool v) {
    return _gravar(ch::contarUsoIaLocal, v);
}
bool Store::chaveNaNuvem() const {
    // On unless the person switched it off (Ajustes > Conexões). A value already stored, by
    // this version or an earlier one whose default was off, is read as it is: only an unset
    // key takes the default.
    return _bool(ch::chaveNaNuvem, true);
}
QCoro::Task<bool> Store::setChaveNaNuvem(bool v) {
    return _gravar(ch::chaveNaNuvem, v);
}
bool Store::protegerSegredosApis() const {
    return _bool(ch::protegerSegredosApis, true);
}
QCoro::Task<bool> Store::setProtegerSegredosApis(bool v) {
    return _gravar(ch::protegerSegredosApis, v);
}

// ---- Assistant behaviour

QString Store::instrucaoDePersonalidade() const {
    // The namespace and the member function share a name. Before "::" the compiler looks only for
    // namespaces, types and templates, so personalidade:: is the namespace, while the bare
    // personalidade() call is the getter below.
    return personalidade::promptDaPersonalidade(personalidade::tomPersonalidadeDe(personalidade()),
                                                personalidadePersonalizada());
}

QString Store::personalidade() const {
    // Checking happens on reading, because setPersonalidade() stores its text unchecked. An
    // unknown tone stays in the store but reads as "amigavel", so callers always get one of these
    // five words.
    return umDe(_texto(ch::personalidade),
                {u"amigavel", u"profissional", u"direta", u"fria", u"personalizada"},
                QStringLiteral("amigavel"));
}
QCoro::Task<bool> Store::setPersonalidade(QString tom) {
    return _gravar(ch::personalidade, std::move(tom));
}

// This text is sent as an instruction, so editing it changes behaviour and not just wording. The
// adjacent literals are joined into one string: a line ends only where "\n" is written, which is
// why "formato " and "pedido." form a single sentence.
QString Store::personalidadePadrao() {
    return QStringLiteral(
        "Você é o Lumora, o assistente da casa. Você conversa; não entrega um relatório por padrão.\n"
        "\n"
        "- Puxe assunto: reconheça algo relevante que a pessoa disse antes de responder.\n"
        "- Tenha opinião. Se ela estiver se enganando, diga com respeito e explique por quê.\n"
        "- Sugira caminhos úteis que talvez ela ainda não tenha considerado.\n"
        "- Faça uma pergunta de volta somente quando houver espaço natural para continuar.\n"
        "- Fale como gente: prefira frases e parágrafos curtos, sem formalidade artificial.\n"
        "- Não encerre com frases automáticas como “posso ajudar em algo mais?”.\n"
        "- Quando a tarefa pedir código, análise ou um formato específico, priorize exatidão e siga o "
        "formato "
        "pedido.\n");
}

QString Store::personalidadePersonalizada() const {
    // The default text doubles as the starting point for a custom one, so choosing "personalizada"
    // without having written anything still gives a complete instruction.
    return _texto(ch::personalidadePrompt, personalidadePadrao());
}
QCoro::Task<bool> Store::setPersonalidadePersonalizada(QString texto) {
    // Trimming drops the newline that ends the default text, so saving the default unchanged
    // stores a string that no longer compares equal to personalidadePadrao().
    return _gravar(ch::personalidadePrompt, texto.trimmed());
}
bool Store::titulosAutomaticos() const {
    return _bool(ch::titulosAutomaticos, true);
}
QCoro::Task<bool> Store::setTitulosAutomaticos(bool v) {
    return _gravar(ch::titulosAutomaticos, v);
}
bool Store::autoCompact() const {
    return _bool(ch::autoCompact, true);
}
qint64 Store::compactLimit() const {
    return _inteiro(ch::compactLimit, 12000);
}
bool Store::memoriaAtiva() const {
    return _bool(ch::memoriaAtiva, true);
}
QCoro::Task<bool> Store::setMemoriaAtiva(bool v) {
    return _gravar(ch::memoriaAtiva, v);
}
qint64 Store::memoriaCada() const {
    return _inteiro(ch::memoriaCada, 8);
}
qint64 Store::memoriaContador() const {
    // Starts from 0 when unset. Nothing here compares it with memoriaCada() or resets it; whoever
    // counts has to store each new value through setMemoriaContador().
    return _inteiro(ch::memoriaContador, 0);
}
QCoro::Task<bool> Store::setMemoriaContador(qint64 v) {
    return _gravar(ch::memoriaContador, v);
}
bool Store::showReasoning() const {
    return _bool(ch::showReasoning, true);
}
QCoro::Task<bool> Store::setShowReasoning(bool v) {
    return _gravar(ch::showReasoning, v);
}
bool Store::sendOnEnter() const {
    return _bool(ch::sendOnEnter, true);
}
QCoro::Task<bool> Store::setSendOnEnter(bool v) {
    return _gravar(ch::sendOnEnter, v);
}
bool Store::recolherFerramentasConcluidas() const {
    return _bool(ch::recolherFerramentasConcluidas, true);
}
QCoro::Task<bool> Store::setRecolherFerramentasConcluidas(bool v) {
    return _gravar(ch::recolherFerramentasConcluidas, v);
}
bool Store::acompanharResposta() const {
    return _bool(ch::acompanharResposta, true);
}
QCoro::Task<bool> Store::setAcompanharResposta(bool v) {
    return _gravar(ch::acompanharResposta, v);
}
bool Store::somAoTerminar() const {
    return _bool(ch::somTerminar, true);
}
bool Store::vibrarAoTerminar() const {
    return _bool(ch::vibrarTerminar, true);
}

// ---- Chat view, appearance and window

QString Store::modoDoTema() const {
    // The setter saves any text, so this list is what guarantees one of three modes: a stored
    // "blue" reads as "system".
    return umDe(_texto(ch::theme), {u"light", u"dark", u"system"}, QStringLiteral("system"));
}
QCoro::Task<bool> Store::setThemeMode(QString modo) {
    return _gravar(ch::theme, std::move(modo));
}
double Store::fontScale() const {
    // Goes to the preferences object directly and supplies its own default of 1.0, where the other
    // numeric getters pass theirs to a helper. A stored scale is returned as it is.
    return _p().lerDouble(ch::fontScale).value_or(1.0);
}
QCoro::Task<bool> Store::setFontScale(double escala) {
    return _gravar(ch::fontScale, escala);
}

QString Store::layoutDaConversa() const {
    return umDe(_texto(ch::layoutDaConversa), {u"boxed", u"full"}, QStringLiteral("boxed"));
}
QCoro::Task<bool> Store::setLayoutDaConversa(QString layout) {
    // Checked on writing as well as on reading, so an unknown layout is replaced by "boxed" before
    // it reaches the store. The list and fallback here must match the getter's: a value added to
    // only one of them would be lost on the way in or out. The card size, link style and density
    // pairs below work the same way.
    return _gravar(ch::layoutDaConversa, umDe(layout, {u"boxed", u"full"}, QStringLiteral("boxed")));
}
QString Store::tamanhoDosCartoesDeFontes() const {
    return umDe(_texto(ch::tamanhoCartoesDeFontes), {u"small", u"medium"}, QStringLiteral("medium"));
}
QCoro::Task<bool> Store::setTamanhoDosCartoesDeFontes(QString tamanho) {
    return _gravar(ch::tamanhoCartoesDeFontes,
                   umDe(tamanho, {u"small", u"medium"}, QStringLiteral("medium")));
}
bool Store::mostrarCartoesDeFontes() const {
    return _bool(ch::mostrarCartoesDeFontes, true);
}
QCoro::Task<bool> Store::setMostrarCartoesDeFontes(bool v) {
    return _gravar(ch::mostrarCartoesDeFontes, v);
}
QString Store::estiloDosLinksDaConversa() const {
    return umDe(_texto(ch::estiloLinksDaConversa), {u"subtle", u"tag"}, QStringLiteral("subtle"));
}
QCoro::Task<bool> Store::setEstiloDosLinksDaConversa(QString estilo) {
    return _gravar(ch::estiloLinksDaConversa, umDe(estilo, {u"subtle", u"tag"}, QStringLiteral("subtle")));
}
QString Store::densidadeDaConversa() const {
    return umDe(_texto(ch::densidadeDaConversa), {u"compact", u"comfortable"}, QStringLiteral("comfortable"));
}
QCoro::Task<bool> Store::setDensidadeDaConversa(QString densidade) {
    return _gravar(ch::densidadeDaConversa,
                   umDe(densidade, {u"compact", u"comfortable"}, QStringLiteral("comfortable")));
}
bool Store::lateralRecolhida() const {
    return _bool(ch::lateralRecolhida, false);
}
QCoro::Task<bool> Store::setLateralRecolhida(bool v) {
    return _gravar(ch::lateralRecolhida, v);
}
QCoro::Task<bool> Store::setLateralMovel(QString modo) {
    // The fallback here is an empty text and not one of the three modes, so an unknown mode is
    // stored as "none of these" instead of being replaced by a valid choice.
    return _gravar(ch::lateralMovel, umDe(modo, {u"fixa", u"recolhida", u"oculta"}, QString()));
}
std::optional<QString> Store::janela() const {
    // The window state is opaque text at this level: it is stored and returned without parsing, so
    // its format is an agreement between the callers that write and read it.
    return _textoOuNada(ch::janela);
}
QCoro::Task<bool> Store::setJanela(QString texto) {
    return _gravar(ch::janela, std::move(texto));
}

// ---- Notifications, tray, start and updates

bool Store::avisosDesktop() const {
    return _bool(ch::avisosDesktop, true);
}
QCoro::Task<bool> Store::setAvisosDesktop(bool v) {
    return _gravar(ch::avisosDesktop, v);
}
bool Store::ocultarConteudoDosAvisos() const {
    return _bool(ch::avisosOcultarConteudo, false);
}
bool Store::fecharNaBandeja() const {
    return _bool(ch::fecharNaBandeja, true);
}
QCoro::Task<bool> Store::setFecharNaBandeja(bool v) {
    return _gravar(ch::fecharNaBandeja, v);
}
bool Store::pulaBoasVindas() const {
    return _bool(ch::pulaBoasVindas, false);
}
QCoro::Task<bool> Store::setPulaBoasVindas() {
    // Takes no argument because the flag only ever goes from false to true through this setter.
    return _gravar(ch::pulaBoasVindas, true);
}
bool Store::autoUpdate() const {
    return _bool(ch::autoUpdate, true);
}
qint64 Store::versaoNovaAvisada() const {
    return _inteiro(ch::versaoNovaAvisada, 0);
}
QCoro::Task<bool> Store::setVersaoNovaAvisada(qint64 versao) {
    return _gravar(ch::versaoNovaAvisada, versao);
}
QCoro::Task<bool> Store::setCasaJaOferecida() {
    return _gravar(ch::casaJaOferecida, true);
}

// ---- Conversation list, folders and projects

std::optional<QString> Store::agrupamentoSalvo() const {
    return _textoOuNada(ch::agrupamento);
}
QCoro::Task<bool> Store::setAgrupamento(QString agrupamento) {
    return _gravar(ch::agrupamento, std::move(agrupamento));
}
QString Store::estiloLista() const {
    // An unchecked text with a default: "nativo" covers the unset key, but any other stored style
    // is returned as it stands.
    return _texto(ch::estiloLista, QStringLiteral("nativo"));
}
QCoro::Task<bool> Store::setEstiloLista(QString estilo) {
    return _gravar(ch::estiloLista, std::move(estilo));
}
qint64 Store::ordemPastasEm() const {
    return _inteiro(ch::ordemPastasEm, 0);
}
QCoro::Task<bool> Store::setOrdemPastasEm(qint64 segundos) {
    return _gravar(ch::ordemPastasEm, segundos);
}
std::optional<QString> Store::projetos() const {
    // Like the other optional texts here, the content is neither parsed nor validated, so a reader
    // must handle both a missing value and text it cannot understand.
    return _textoOuNada(ch::projetos);
}
QCoro::Task<bool> Store::setProjetos(QString texto) {
    return _gravar(ch::projetos, std::move(texto));
}
bool Store::aprovarAntesDeGravar() const {
    return _bool(ch::aprovarAntesDeGravar, false);
}
QCoro::Task<bool> Store::setAprovarAntesDeGravar(bool v) {
    return _gravar(ch::aprovarAntesDeGravar, v);
}
bool Store::sincronizarImportacoes() const {
    return _bool(ch::sincronizarImportacoes, false);
}
QCoro::Task<bool> Store::setSincronizarImportacoes(bool v) {
    return _gravar(ch::sincronizarImportacoes, v);
}

// ---- MCP servers (tokens live in the vault)

QString Store::mcpContaDona() const {
    return _texto(ch::mcpContaDona);
}
QCoro::Task<bool> Store::setMcpContaDona(QString conta) {
    // An empty account means "no owner" and removes the key. setActiveConversation() follows the
    // same idea but signals it with an empty optional, so there an empty string would be stored.
    if (conta.isEmpty()) return _remover(ch::mcpContaDona);
    return _gravar(ch::mcpContaDona, std::move(conta));
}
std::optional<QStringList> Store::mcpConversasLegadas() const {
    // The optional separates "nothing was ever stored" from a list that is present, a difference
    // that a plain QStringList would hide.
    return _p().lerLista(ch::mcpConversasLegadas);
}
QCoro::Task<bool> Store::setMcpConversasLegadas(QStringList ids) {
    return _gravar(ch::mcpConversasLegadas, std::move(ids));
}

// ---- Permissions, SSH and channels

std::optional<QString> Store::chavesConhecidas() const {
    return _textoOuNada(ch::chavesConhecidas);
}
QCoro::Task<bool> Store::setChavesConhecidas(QString texto) {
    return _gravar(ch::chavesConhecidas, std::move(texto));
}

// ---- Git work areas and coding metrics

bool Store::compartilharMetricasCodigo() const {
    // Separate from metricasCoding(): the two keys have opposite defaults, false here and true
    // there, and changing one leaves the other alone.
    return _bool(ch::codigoCompartilharMetricas, false);
}
QCoro::Task<bool> Store::setCompartilharMetricasCodigo(bool v) {
    return _gravar(ch::codigoCompartilharMetricas, v);
}
bool Store::isolamentoGit() const {
    return _bool(ch::isolamentoGit, false);
}
QCoro::Task<bool> Store::setIsolamentoGit(bool v) {
    return _gravar(ch::isolamentoGit, v);
}
qint64 Store::worktreesLimite() const {
    // The limit is applied on reading too, so a value that reached the store by another route is
    // still brought into range: 500 reads as 100 and 0 as 15. The 15 passed here repeats the one
    // in limiteDeWorktrees, and the two should change together so that unset and zero keep the
    // same meaning.
    return limiteDeWorktrees(_inteiro(ch::worktreesLimite, 15));
}
QCoro::Task<bool> Store::setWorktreesLimite(qint64 limite) {
    return _gravar(ch::worktreesLimite, limiteDeWorktrees(limite));
}
bool Store::worktreesLimpezaAutomatica() const {
    return _bool(ch::worktreesLimpezaAutomatica, true);
}
QCoro::Task<bool> Store::setWorktreesLimpezaAutomatica(bool v) {
    return _gravar(ch::worktreesLimpezaAutomatica, v);
}
bool Store::worktreesBuscarUpstream() const {
    return _bool(ch::worktreesBuscarUpstream, true);
}
QCoro::Task<bool> Store::setWorktreesBuscarUpstream(bool v) {
    return _gravar(ch::worktreesBuscarUpstream, v);
}
QString Store::raizWorktrees() const {
    return _texto(ch::raizWorktrees);
}
QCoro::Task<bool> Store::setRaizWorktrees(QString pasta) {
    // Surrounding spaces are removed before saving, so a pasted path does not name a different
    // folder. Spaces inside the path are kept.
    return _gravar(ch::raizWorktrees, pasta.trimmed());
}
bool Store::metricasCoding() const {
    return _bool(ch::metricasCoding, true);
}
QCoro::Task<bool> Store::setMetricasCoding(bool v) {
    return _gravar(ch::metricasCoding, v);
}
std::optional<QString> Store::eventosMetricasCoding() const {
    return _textoOuNada(ch::metricasCodingEventos);
}
QCoro::Task<bool> Store::setEventosMetricasCoding(QString texto) {
    return _gravar(ch::metricasCodingEventos, std::move(texto));
}
QCoro::Task<bool> Store::limparEventosMetricasCoding() {
    // Deletes the key instead of writing an empty text, so the events go back to being absent. The
    // metricasCodingSincronizadas flag is not touched; a caller that wants it reset must do so
    // itself.
    return _remover(ch::metricasCodingEventos);
}
bool Store::metricasCodingSincronizadas() const {
    return _bool(ch::metricasCodingSincronizadas, false);
}
QCoro::Task<bool> Store::setMetricasCodingSincronizadas(bool v) {
    return _gravar(ch::metricasCodingSincronizadas, v);
}

// ---- Browser, previews and other integrations

bool Store::integracaoNavegadorAtiva() const {
    return _bool(ch::integracaoNavegadorAtiva, true);
}
QCoro::Task<bool> Store::setIntegracaoNavegadorAtiva(bool v) {
    return _gravar(ch::integracaoNavegadorAtiva, v);
}
QString Store::politicaSitesNavegador() const {
    // Any stored policy is returned unchecked; only the missing one is settled here, as
    // "perguntar".
    return _texto(ch::politicaSitesNavegador, QStringLiteral("perguntar"));
}
QCoro::Task<bool> Store::setPoliticaSitesNavegador(QString politica) {
    return _gravar(ch::politicaSitesNavegador, std::move(politica));
}
QString Store::destinoPrevia() const {
    return _texto(ch::destinoPrevia, QStringLiteral("lumora"));
}
QCoro::Task<bool> Store::setDestinoPrevia(QString destino) {
    return _gravar(ch::destinoPrevia, std::move(destino));
}
QString Store::ultimoAbrirCom() const {
    // The defaults are chained: the last choice, then destinoPrevia(), then "lumora". Until a last
    // choice is saved, changing the preview destination changes this answer as well; afterwards
    // the two are independent.
    return _texto(ch::ultimoAbrirCom, destinoPrevia());
}
QCoro::Task<bool> Store::setUltimoAbrirCom(QString destino) {
    return _gravar(ch::ultimoAbrirCom, std::move(destino));
}
std::optional<QString> Store::equipeAtiva() const {
    return _textoOuNada(ch::equipeAtiva);
}
QCoro::Task<bool> Store::setEquipeAtiva(QString id) {
    return _gravar(ch::equipeAtiva, std::move(id));
}
QString Store::cofreObsidian() const {
    return _texto(ch::cofreObsidian);
}
QCoro::Task<bool> Store::setCofreObsidian(QString pasta) {
    return _gravar(ch::cofreObsidian, std::move(pasta));
}
std::optional<QString> Store::activeSearchServerId() const {
    return _textoOuNada(ch::activeSearchServer);
}
QCoro::Task<bool> Store::setActiveSearchServer(QString id) {
    return _gravar(ch::activeSearchServer, std::move(id));
}
std::optional<QString> Store::perfisAgente() const {
    return _textoOuNada(ch::perfisAgente);
}
QCoro::Task<bool> Store::setPerfisAgente(QString texto) {
    return _gravar(ch::perfisAgente, std::move(texto));
}
QString Store::origemDasMensagens(const QString& conta) const {
    // One key per account, made by appending the account to a fixed prefix: "abc" uses
    // "mensagens.origem.abc". An account with nothing stored gives an empty string, so callers see
    // no difference between missing and empty.
    return _textoOuNada(QStringLiteral("mensagens.origem.") + conta).value_or(QString());
}
QCoro::Task<bool> Store::setOrigemDasMensagens(QString conta, QString origem) {
    // The prefix must stay identical to the one in origemDasMensagens(), since it is written out
    // in both places; changing just one would leave saved origins unreadable.
    return _gravar(QStringLiteral("mensagens.origem.") + conta, std::move(origem));
}
