/*
 * Runs four tool calls of a conversation, each a coroutine that reads its JSON arguments, acts
 * through the call's services and returns an Acao whose text tells the model what happened and
 * what to do next. Two of them may suspend on the person: a question waits for an answer, and a
 * message to another conversation waits for a confirmation before delivery. The other two finish
 * without waiting. Missing required text is refused before anything is shown, registered or
 * delivered. The bodies are reachable only through the registration at the end, which ties each
 * one to its tool name.
 */
#include "core/ferramentas/corpos_conversa.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pergunta_para_pessoa.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

using namespace Qt::StringLiterals;

namespace {

// A worker's conversation or an agent task: nobody is looking at the screen.
bool semNinguemOlhando(const Tarefas& tarefas, const QString& conversaId) {
    const QString id = conversaId.trimmed();
    // A call without a conversation id counts as watched, so the question is still tried.
    if (id.isEmpty()) return false;
    if (tarefas.porConversaFilha(id)) return true;
    const auto tarefa = tarefas.porId(id);
    // Being a task is not enough: an id that names a task of another kind still counts as watched.
    return tarefa && tarefa->tipo == models::TipoTarefa::agente;
}

// The call is taken by value so it lives in the coroutine frame; a reference could dangle once the
// body suspends on the person's answer.
QCoro::Task<Acao> perguntarAPessoa(ChamadaDeFerramenta c) {
    const QString pergunta = ferramentas::textoOpcional(c.argumentos, "pergunta").trimmed();
    if (pergunta.isEmpty()) throw json::ErroDeFormato("Informe a pergunta.");
    const QStringList opcoes = PerguntaParaPessoa::opcoesValidas(json::campo(c.argumentos, "opcoes"));
    const Json* outra = json::campo(c.argumentos, "permitir_outra");
    // Free text is allowed unless it is clearly turned off: only the boolean false or the text
    // "false" in any case does so. A missing value, null or 0 leaves it allowed.
    const bool permitirOutra =
        !(outra && ((outra->is_boolean() && !outra->get<bool>()) ||
                    (outra->is_string() && json::qs(*outra).compare(u"false"_s, Qt::CaseInsensitive) == 0)));

    // Decided before asking, so background work never suspends on a question; the same flag later
    // picks the reason given to the model.
    const bool semNinguem = semNinguemOlhando(c.servicos->tarefas(), c.conversaId);
    std::optional<QString> resposta;
    if (!semNinguem) {
        PerguntaParaPessoa p{.pergunta = pergunta, .opcoes = opcoes, .permitirOutra = permitirOutra};
        resposta = co_await PerguntaParaPessoa::perguntar(c.zona, std::move(p));
    }
    // No answer is not a failure: the action still passes true, and its text tells the model to
    // choose by itself and not ask again.
    if (!resposta) {
        const QString motivo = semNinguem ? u"este trabalho roda em segundo plano, sem ninguém olhando"_s
                               : !PerguntaParaPessoa::responsavel()
                                   ? u"não há tela para perguntar nesta execução"_s
                                   : u"a pessoa não respondeu a tempo ou fechou a pergunta"_s;
        QStringList citadas;
        for (const QString& o : opcoes)
            citadas << u'"' + o + u'"';
        co_return ferramentas::acaoDe(
            c, true, idioma::t(u"Sem resposta da pessoa"_s),
            u"Ninguém pode responder agora ("_s + motivo +
                u"). Não pergunte de novo: siga com a opção mais segura e reversível entre "_s +
                citadas.join(u", "_s) + u" e diga claramente, na resposta, qual escolheu e por quê."_s,
            pergunta);
    }
    // The match is exact and case-sensitive: with the option "Sim", the answer "sim" is reported
    // as free text.
    const QString saida =
        opcoes.contains(*resposta)
            ? u"A pessoa escolheu: \""_s + *resposta + u"\"."_s
            : u"A pessoa respondeu com texto livre (fora das opções): \""_s + *resposta + u"\"."_s;
    co_return ferramentas::acaoDe(
        c, true, idioma::t(u"Pessoa respondeu: "_s) + ferramentas::cortarRotulo(*resposta), saida, pergunta);
}

QCoro::Task<Acao> sugerirNovoChat(ChamadaDeFerramenta c) {
    const QString titulo = ferramentas::textoOpcional(c.argumentos, "titulo").trimmed();
    const QString prompt = ferramentas::textoOpcional(c.argumentos, "prompt").trimmed();
    if (titulo.isEmpty() || prompt.isEmpty())
        throw json::ErroDeFormato("O convite precisa de título e prompt.");
    // The call's own project wins over the one currently open. With neither, the name stays empty
    // and the reply leaves out the project part.
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = c.servicos->projetos().atual();
    const QString nomeDoProjeto = projeto ? projeto->nome : QString();
    // Only registers the offer, with an id built from the clock reading; nothing here waits for
    // the person to accept it.
    c.servicos->sugestoesDeChat().registrar(
        SugestaoDeChat{.id = u"sug-"_s + QString::number(relogio::agoraUs()),
                       .conversaId = c.conversaId,
                       .titulo = titulo,
                       .prompt = prompt,
                       .motivo = ferramentas::textoOpcional(c.argumentos, "motivo").trimmed(),
                       .projeto = nomeDoProjeto});
    co_return ferramentas::acaoDe(
        c, true, idioma::t(u"Sugeriu um chat: "_s) + titulo,
        u"Ofereci à pessoa abrir \""_s + titulo + u'"' +
            (nomeDoProjeto.isEmpty() ? QString() : u" em "_s + nomeDoProjeto) +
            u". O card está na tela dela; quem decide abrir é ela. Siga com o que estava fazendo e "
            u"NÃO fique esperando resposta disso."_s,
        nomeDoProjeto.isEmpty() ? titulo : nomeDoProjeto);
}

// The delivery callback is used twice: first with an empty message, to look up conversations, then
// with the chosen id and the real message. Between the two calls come the pick, if several match,
// and the confirmation.
QCoro::Task<Acao> mandarParaOutroChat(ChamadaDeFerramenta c) {
    const QString chat = ferramentas::textoOpcional(c.argumentos, "chat");
    // Kept in a local, so the callback tested here is the one called after the suspensions below.
    const auto entregar = c.executor->aoEntregarEmOutroChat;
    if (!entregar)
        co_return ferramentas::acaoDe(c, false, idioma::t(u"Sem entrega entre conversas"_s),
                                      u"Esta versão do aplicativo não entrega entre conversas."_s, chat);
    const QString alvo = chat.trimmed();
    const QString mensagem = ferramentas::textoOpcional(c.argumentos, "mensagem").trimmed();
    const QString naoEntreguei = idioma::t(u"Não entreguei"_s);
    if (alvo.isEmpty() || mensagem.isEmpty())
        co_return ferramentas::acaoDe(c, false, naoEntreguei, u"Diga qual conversa e o que mandar."_s, chat);

    // The conversation is found before anything is asked: the person sees its own title, and
    // picks one when the words name several.
    const QString achadas = co_await entregar(alvo, QString(), c.conversaId);
    // A lookup reply without this prefix is an explanation, handed to the model as it came.
    if (!achadas.startsWith(u"candidatas:"_s))
        co_return ferramentas::acaoDe(c, false, naoEntreguei, achadas, chat);
    QList<std::pair<QString, QString>> candidatas; // id, title as offered
    // The prefix "candidatas:" is 11 characters long, and the JSON list follows it. Unreadable
    // JSON or a non-list leaves no candidates and ends in the not-found reply below.
    if (const std::optional<Json> lista = json::tentarLer(achadas.mid(11)); lista && lista->is_array())
        for (const Json& e : *lista) {
            const QString id = ferramentas::textoOpcional(e, "id");
            const QString titulo = ferramentas::textoOpcional(e, "titulo").simplified();
            if (!id.isEmpty()) candidatas << std::pair{id, titulo};
        }
    if (candidatas.isEmpty())
        co_return ferramentas::acaoDe(c, false, naoEntreguei,
                                      u"Nao achei conversa com \""_s + alvo + u"\"."_s, chat);
    // Titles offered as options are told apart: a repeat (or none) gets its number in the list.
    for (qsizetype i = 0; i < candidatas.size(); ++i) {
        QString& titulo = candidatas[i].second;
        // Earlier titles are already renamed when later ones are compared: two called "Obra"
        // become "Obra (1)" and "Obra", which still differ.
        const bool repetido = std::any_of(candidatas.cbegin(), candidatas.cend(), [&](const auto& outra) {
            return &outra != &candidatas[i] && outra.second.compare(titulo, Qt::CaseInsensitive) == 0;
        });
        if (titulo.isEmpty() || repetido)
            titulo = (titulo.isEmpty() ? idioma::t(u"Conversa sem título"_s) : titulo) + u" ("_s +
                     QString::number(i + 1) + u')';
        titulo.truncate(PerguntaParaPessoa::kMaximoDaOpcao);
    }
    const QString motivo = TEXTO_TRADUZIVEL(u"uma mensagem vai para outra conversa"_s);
    // A single match skips the pick and goes straight to the confirmation.
    std::pair<QString, QString> escolhida = candidatas.first();
    if (candidatas.size() > 1) {
        // A closed door refuses before the person is asked to pick.
        if (c.servicos->permissoes().de(c.zona, Capacidade::agentes) == Permissao::negar)
            co_await c.servicos->permissoes().exigirConfirmacao(
                c.zona, Capacidade::agentes, u"Para a conversa: "_s + alvo + u"\n\n"_s + mensagem, motivo,
                true);
        QStringList opcoes;
        for (const auto& [id, titulo] : std::as_const(candidatas))
            opcoes << titulo;
        PerguntaParaPessoa pergunta{.pergunta = idioma::t(u"Para qual conversa vai esta mensagem?"_s) +
                                                u"\n\n"_s + mensagem,
                                    .opcoes = opcoes,
                                    .permitirOutra = false};
        const std::optional<QString> resposta = co_await PerguntaParaPessoa::perguntar(c.zona, pergunta);
        // The answer comes back as a title, so it is mapped to its id here. Without an answer
        // nothing matches, and the call ends with nothing delivered.
        const auto it = std::find_if(candidatas.cbegin(), candidatas.cend(), [&](const auto& x) {
            return resposta && x.second.compare(*resposta, Qt::CaseInsensitive) == 0;
        });
        if (it == candidatas.cend())
            co_return ferramentas::acaoDe(
                c, false, naoEntreguei,
                u"A pessoa não escolheu para qual conversa mandar; nada foi entregue. Não insista."_s, chat);
        escolhida = *it;
    }
    // A prompt placed in another conversation starts a turn there: the person sees where it
    // goes and what it says, every time.
    const QString pedido = u"Para a conversa: "_s + escolhida.second + u"\n\n"_s + mensagem;
    // Asked after the pick, so the text names the final destination. If this throws, the delivery
    // below is never reached.
    co_await c.servicos->permissoes().exigirConfirmacao(c.zona, Capacidade::agentes, pedido, motivo, true);
    const QString r = co_await entregar(escolhida.first, mensagem, c.conversaId);
    // "ok:Obra" yields the title "Obra"; any other reply is returned as the reason for the
    // failure.
    if (r.startsWith(u"ok:"_s)) {
        const QString titulo = r.mid(3);
        co_return ferramentas::acaoDe(
            c, true, idioma::t(u"Mandou para "_s) + titulo,
            u"Entregue em \""_s + titulo +
                u"\". A outra conversa responde por conta dela; não fique esperando aqui."_s,
            chat);
    }
    co_return ferramentas::acaoDe(c, false, naoEntreguei, r, chat);
}

// Keeps no plan between calls: the whole list is rendered from the arguments each time.
QCoro::Task<Acao> planoDeTrabalho(ChamadaDeFerramenta c) {
    const Json* passos = json::campo(c.argumentos, "passos");
    // A missing or null list passes here and is refused below as an empty plan.
    if (passos && !passos->is_null() && !passos->is_array())
        throw ErroDeArgumento(u"passos precisa ser uma lista."_s);
    QStringList linhas;
    int feitos = 0;
    if (passos && passos->is_array())
        for (const Json& p : *passos) {
            // Entries that are not objects, or have no text, are dropped and do not count in the
            // total.
            if (!p.is_object()) continue;
            const QString descricao = ferramentas::textoOpcional(p, "texto").trimmed();
            if (descricao.isEmpty()) continue;
            const QString estado = ferramentas::textoOpcional(p, "estado");
            // States are compared exactly, so an unknown or missing one shows as pending. One
            // "feito", one "fazendo" and one blank step give the label count 1/2.
            if (estado == u"feito") {
                linhas << u"[x] "_s + descricao;
                ++feitos;
            } else if (estado == u"fazendo") {
                linhas << u"[>] "_s + descricao;
            } else {
                linhas << u"[ ] "_s + descricao;
            }
        }
    if (linhas.isEmpty()) throw json::ErroDeFormato("O plano precisa de pelo menos um passo.");
    co_return ferramentas::acaoDe(
        c, true, idioma::t(u"Plano: "_s) + QString::number(feitos) + u'/' + QString::number(linhas.size()),
        linhas.join(u'\n'), QString::number(linhas.size()) + u" passos"_s);
}

} // namespace

namespace corpos_conversa {

void registrar(Ferramentas& executor) {
    executor.registrar(u"perguntar_a_pessoa"_s, perguntarAPessoa);
    executor.registrar(u"sugerir_novo_chat"_s, sugerirNovoChat);
    executor.registrar(u"mandar_para_outro_chat"_s, mandarParaOutroChat);
    executor.registrar(u"plano_de_trabalho"_s, planoDeTrabalho);
}

} // namespace corpos_conversa
