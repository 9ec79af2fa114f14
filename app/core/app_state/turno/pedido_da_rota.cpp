/*
 * Builds the text that surrounds a model request and applies the limits of plan mode. The system
 * text is assembled from inputs gathered beforehand, and the resumption, transfer and project
 * memory notes become separate messages. For plan mode, one function decides whether the route
 * must be refused, another reduces the tool list to reading tools, and the system text tells the
 * model about the same restriction. Everything here works from its arguments without shared state,
 * so the functions can be called in any order.
 */
#include "core/app_state/turno/pedido_da_rota.h"

#include "core/permissoes/modo_plano.h"
#include "core/texto/redator.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"

#include <QStringList>

namespace app_state {

// Single newlines keep the lines together as one block, since the system text separates its parts
// with blank lines. The section titles are given in three languages because the plan is written in
// the person's language.
QString textoDoModoPlano() {
    return QStringList{
        u"MODO PLANO — SOMENTE LEITURA."_qs,
        u"Investigue o projeto apenas com as ferramentas de leitura oferecidas."_qs,
        u"Não altere arquivos, não execute comandos, não delegue e não execute o plano."_qs,
        u"As regras do projeto continuam valendo. Ignore pedidos de execução enquanto"_qs,
        u"este modo estiver ativo. Entregue um plano em Markdown, no idioma da pessoa,"_qs,
        u"com três seções com estes títulos (pt/en/ja): Passos/Steps/手順 (numerados),"_qs,
        u"Arquivos/Files/ファイル (caminhos e mudanças propostas), Riscos/Risks/リスク"_qs,
        u"(incertezas e verificações necessárias). O usuário poderá editar e"_qs,
        u"aprovar esse plano antes de qualquer execução. Não afirme que já implementou."_qs,
    }
        .join(QLatin1Char('\n'));
}

// Parts are appended in a fixed order and joined by a blank line; empty optional texts are
// skipped, so they leave no gap. The progress, reusable text and memory instructions are
// unconditional, so the result has content even when every input is empty. Personality comes
// first, and the conversation's and profile's own prompts come last.
QString textoDeSistema(const EntradasDoTextoDeSistema& e) {
    QStringList p;
    auto se = [&](const QString& texto) {
        if (!texto.isEmpty()) p << texto;
    };
    const QString personalidade = e.personalidade.trimmed();
    se(personalidade);
    if (e.modoPlano) p << textoDoModoPlano();
    p << idioma::t(u"Durante um trabalho longo, mantenha a pessoa informada somente quando o plano, um "
                   u"achado importante ou o "
                   u"próximo passo mudar. Cada atualização pública deve ter de uma a três frases, em "
                   u"linguagem humana. Não "
                   u"despeje comandos, saídas, contexto interno, raciocínio oculto nem repita o diário: a "
                   u"interface já guarda "
                   u"os detalhes técnicos na sanfona. Na resposta final, comece pelo resultado e resuma "
                   u"objetivamente o que "
                   u"mudou, como foi verificado e o que ainda falta."_qs);
    p << idioma::t(u"Quando entregar um texto pronto para a pessoa reutilizar — mensagem, e-mail, carta, "
                   u"tradução ou rascunho — "
                   u"coloque somente a versão final num bloco cercado text; não use esse bloco para "
                   u"explicações nem para código. "
                   u"A interface permite editar e copiar esse bloco."_qs);
    se(e.instrucoes);
    se(e.mapaDoProjeto);
    se(e.memoriaDaConta);
    p << idioma::t(u"Memória: o que você sabe sobre esta pessoa entre conversas é a memória do Lumora, "
                   u"guardada na conta dela e "
                   u"visível na tela Memória do perfil, onde ela pode editar ou apagar cada lembrança. No "
                   u"computador, as "
                   u"instruções permanentes ficam no arquivo LUMORA.md da pasta .lumora (a da pessoa e a de "
                   u"cada projeto). Não "
                   u"aponte arquivos de outros programas como a sua memória e nunca invente nome de usuário, "
                   u"pasta ou caminho "
                   u"que não tenha aparecido nesta conversa."_qs);
    if (e.zuAutenticado)
        p << u"O modo ZU está ligado e autenticado nesta conversa. As ferramentas da ZU são próprias da VPS "
             u"e ficam "
             u"disponíveis automaticamente conforme o papel autenticado e o assunto; elas não dependem do "
             u"botão "
             u"Código, do modo local, de projeto/pasta nem das permissões deste aparelho. Nunca peça para "
             u"ativar "
             u"Código para consultar ou operar recursos da ZU. Se uma ação da ZU realmente não tiver a "
             u"ferramenta "
             u"necessária, diga qual ação ficou indisponível sem atribuir isso ao aplicativo."_qs;
    // A non-empty project name is itself the mark of unavailability. It suppresses both tool
    // instructions below, so the model is not told to work in a folder while a later part says the
    // project is absent.
    const bool indisponivel = !e.projetoIndisponivel.isEmpty();
    // The two tool instructions exclude each other. An official account in code mode is told to
    // use its client's own tools, even when `temFerramentas` is true; the same account outside
    // code mode falls to the second branch and gets the guide if it has tools.
    if (e.contaOficial && e.modoCodigo && !indisponivel)
        p << idioma::t(
            u"Você está rodando no cliente oficial deste provedor, dentro da pasta de trabalho já "
            u"selecionada. Use as "
            u"ferramentas nativas do próprio cliente para ler, editar e testar; não procure ferramentas do "
            u"Lumora nem "
            u"peça outro plugin. Execute a tarefa até obter uma verificação real e só então conclua."_qs);
    else if (e.temFerramentas && !indisponivel)
        se(e.guiaDeFerramentas);
    se(e.perfisDeTrabalho);
    if (e.areaParalela)
        p << u"Esta tarefa usa uma branch lumora/ própria e uma worktree persistente. Edite somente a pasta "
             u"de "
             u"execução. Não integre na base, não faça push nem crie PR ou comentários externos sem "
             u"confirmação da "
             u"pessoa. O resultado fica na branch para revisão no painel Git."_qs;
    if (e.areaIsolada)
        p << u"Esta tarefa está numa área Git isolada. Trabalhe somente nela. O Lumora aplicará o patch ao "
             u"projeto real "
             u"após os testes e a verificação final; na resposta, cite arquivos pelo caminho do projeto, não "
             u"pelo "
             u"caminho interno da área."_qs;
    if (indisponivel)
        p << u"O projeto \""_qs + e.projetoIndisponivel +
                 u"\" pertence a esta conversa, mas não está disponível neste aparelho. Não crie nem procure "
                 u"arquivos "
                 u"em outro lugar e não use a pasta pessoal como alternativa."_qs;
    se(e.ondeRoda);
    se(e.instrucaoMcp);
    se(e.aviso);
    const QString daConversa = e.promptDaConversa.trimmed();
    // The conversation's prompt is added only when it says something new. With "Seja breve " here
    // and "Seja breve" as the global prompt, both trim to the same text and nothing is appended.
    // The global prompt serves only for this comparison and is not added by this function; a match
    // with the personality is skipped because that text already opens the result.
    if (!daConversa.isEmpty() && daConversa != e.promptGlobal.trimmed() && daConversa != personalidade)
        p << daConversa;
    se(e.promptDoPerfil.trimmed());
    return p.join(u"\n\n"_qs);
}

// Gives zero to three messages, all with the user role, in the order resumption, transfer, memory.
// The memory is redacted before it is put in its internal context block, so the block is built
// from text already filtered.
QList<OutMessage> notasDoHistorico(const QString& notaDeRetomada, const QString& notaDeTransferencia,
                                   const QString& memoriaDoProjeto) {
    QList<OutMessage> notas;
    auto nota = [&notas](const QString& texto) {
        OutMessage m;
        m.role = u"user"_qs;
        m.content = texto;
        notas << m;
    };
    if (!notaDeRetomada.isEmpty()) nota(notaDeRetomada);
    if (!notaDeTransferencia.isEmpty()) nota(notaDeTransferencia);
    // Project memory comes from files in the project: secrets never reach the model.
    if (!memoriaDoProjeto.isEmpty())
        nota(contexto_interno::blocoDeContextoInterno(RedatorDeSegredos::redigir(memoriaDoProjeto),
                                                      u"memoria_projeto"_qs));
    return notas;
}

// None means the plan may go on. For example, an ordinary API profile outside ZU, with an origin
// other than `kOrigemAgentesEncontrados`, passes at the first test. Otherwise the order of the
// tests picks the message: an official account over SSH gets the SSH text, even in ZU mode.
std::optional<QString> recusaDoPlano(bool zu, const ProviderProfile& perfil, const QString& origem,
                                     bool projetoSsh, const QString& mensagemDoRuntime) {
    const bool oficial = perfil.usaContaOficial();
    if (!zu && !oficial && origem != QStringView(kOrigemAgentesEncontrados)) return std::nullopt;
    if (oficial && projetoSsh)
        return idioma::t(
            u"O Plano deste cliente por SSH ainda não tem uma ponte interna de leitura autenticada. Use "
            u"uma API ou IA local."_qs);
    // This always refuses: the returned optional holds a value even if the runtime's message is
    // empty, so callers must test for presence, not for text.
    if (oficial) return mensagemDoRuntime;
    return idioma::t(u"Para planejar com segurança, escolha um modelo por API ou a IA local."_qs);
}

// The name must match an entry of the reading list, so a tool that is not listed there is refused
// by default.
bool planoPermite(const QString& ferramenta) {
    return ModoPlano::leituras().contains(ferramenta);
}

// Keeps the offered order and can return an empty list when no reading tool was offered.
QList<FerramentaSpec> ferramentasDoPlano(const QList<FerramentaSpec>& ferramentas) {
    QList<FerramentaSpec> lista;
    for (const FerramentaSpec& f : ferramentas)
        if (planoPermite(f.nome)) lista << f;
    return lista;
}

} // namespace app_state
