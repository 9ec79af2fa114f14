/*
 * Lists the answers of a conversation that carry file checkpoints and drives their review and
 * undo. The checkpoint is decoded out of a message's execution record on demand, and the titles,
 * the changed files and the card operations are derived from it. The review and undo work is done
 * by RevisaoDeAlteracoes; the code here binds it to one conversation and one answer, and turns its
 * result into sentences. From the list, the path is: fetch the messages, show the rows in a
 * drop-down, take back the chosen index, open that answer's review dialog.
 */
#include "ui/chat/lista_de_checkpoints.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Serializes the execution record and reads its "checkpoint" field back. The result is empty when
// there is no execution, no such field, or the field does not decode. Each call repeats the whole
// conversion, so keep the result when several values are needed from it.
std::optional<CheckpointDoTurno> checkpointDe(const Message& m) {
    if (!m.execucao) return std::nullopt;
    const Json registro = m.execucao->toJson();
    const Json* c = json::campo(registro, "checkpoint");
    return c ? CheckpointDoTurno::deJson(*c) : std::nullopt;
}

QLabel* rotulo(const QString& texto, const QColor& cor, tema::Papel papel) {
    return componentes::textoSimples(texto, papel, cor);
}

} // namespace

// Test the optional, not the text: an incomplete result with no conflicts and no errors still
// returns a value, and that value is an empty string.
std::optional<QString> lista_de_checkpoints::falhaDoDesfazer(const ResultadoDeRestauracao& r,
                                                             const QString& fraseDoConflito) {
    if (r.concluiu()) return std::nullopt;
    QStringList linhas;
    if (!r.conflitos.isEmpty()) {
        // One sentence stands for the whole conflict list, however many paths it holds; the errors
        // are still added after it.
        if (fraseDoConflito.isEmpty())
            linhas << r.conflitos;
        else
            linhas << fraseDoConflito;
    }
    linhas << r.erros;
    return linhas.join(u'\n');
}

// With two files restored and one conflict, the lines are "2 arquivo(s) restaurado(s).", the
// heading for files changed since the turn, and the path of that conflict. Each heading appears
// only when its list has entries.
QString lista_de_checkpoints::resumoDoDesfazerTurno(const ResultadoDeRestauracao& r) {
    // A file changed after the turn stops the whole undo before anything is written.
    if (r.restaurados.isEmpty() && !r.conflitos.isEmpty() && r.erros.isEmpty())
        return idioma::t(u"Não desfiz: há arquivo alterado depois deste turno."_s);
    QStringList linhas;
    // An undo that completed without putting any file back reads "0 arquivo(s) restaurado(s).";
    // "Nenhum arquivo restaurado." is kept for one that did not complete.
    if (!r.restaurados.isEmpty() || r.concluiu())
        linhas << QString::number(r.restaurados.size()) + u' ' + idioma::t(u"arquivo(s) restaurado(s)."_s);
    else
        linhas << idioma::t(u"Nenhum arquivo restaurado."_s);
    if (!r.conflitos.isEmpty())
        linhas << idioma::t(u"Mudaram depois deste turno e ficaram como estão:"_s) << r.conflitos;
    if (!r.erros.isEmpty()) linhas << idioma::t(u"Não consegui restaurar:"_s) << r.erros;
    return linhas.join(u'\n');
}

// The ids are copied into each closure, but the review service is held by plain pointer, so it
// must outlive the operations returned here.
OperacoesDaRevisao lista_de_checkpoints::operacoes(RevisaoDeAlteracoes& revisao, const QString& conversaId,
                                                   const QString& mensagemId) {
    OperacoesDaRevisao op;
    RevisaoDeAlteracoes* r = &revisao;
    const QString c = conversaId;
    const QString m = mensagemId;
    op.carregarArquivo = [r, c, m](QString caminho) { return r->revisarArquivo(c, m, caminho); };
    op.aceitarArquivo = [r, c, m](QString caminho) { return r->aceitarArquivo(c, m, caminho); };
    op.aceitarHunk = [r, c, m](QString caminho, int hunk) { return r->aceitarHunk(c, m, caminho, hunk); };
    op.aceitarTodos = [r, c, m]() { return r->aceitarTodasAsAlteracoes(c, m); };
    // The two git operations depend on the conversation alone, so the message id is not passed.
    op.contextoGit = [r, c]() { return r->contextoGitDaRevisao(c); };
    op.pastaGit = [r, c]() { return r->pastaGitDaRevisao(c); };
    // The undo closures are coroutines: what they captured is read before the await, and after it
    // they use the result alone. A failed check becomes an ErroDeEstado, so the one who awaits the
    // task sees an incomplete undo as an exception and a complete one as a normal return.
    op.desfazerArquivo = [r, c, m](QString caminho) -> QCoro::Task<> {
        auto tarefa = r->desfazerArquivo(c, m, caminho);
        const ResultadoDeRestauracao feito = co_await std::move(tarefa);
        if (const auto falha = falhaDoDesfazer(feito, idioma::t(u"O arquivo mudou depois deste turno."_s)))
            throw ErroDeEstado(*falha);
    };
    op.desfazerHunk = [r, c, m](QString caminho, int hunk) -> QCoro::Task<> {
        auto tarefa = r->desfazerHunk(c, m, caminho, hunk);
        const ResultadoDeRestauracao feito = co_await std::move(tarefa);
        if (const auto falha = falhaDoDesfazer(feito, idioma::t(u"O trecho mudou depois deste turno."_s)))
            throw ErroDeEstado(*falha);
    };
    op.desfazerTurno = [r, c, m]() -> QCoro::Task<> {
        auto tarefa = r->desfazerTurno(c, m);
        const ResultadoDeRestauracao feito = co_await std::move(tarefa);
        // No conflict sentence is given here: a turn can span several files, so the message has to
        // list the paths that conflicted.
        if (const auto falha = falhaDoDesfazer(feito)) throw ErroDeEstado(*falha);
    };
    return op;
}

// Empty both for an answer without a checkpoint and for one whose checkpoint files all report no
// change; callers treat the two alike.
QList<ArquivoDoCheckpoint> lista_de_checkpoints::arquivosDaResposta(const Message& mensagem) {
    QList<ArquivoDoCheckpoint> r;
    if (const auto c = checkpointDe(mensagem))
        for (const ArquivoDoCheckpoint& a : c->arquivos)
            if (a.mudou()) r << a;
    return r;
}

// The date follows the default locale's short format, while the time is fixed to 24 hours with two
// digits, as in "14:05", whatever the locale.
QString lista_de_checkpoints::tituloDaLinha(qint64 criadoEmMs) {
    const QDateTime quando = QDateTime::fromMSecsSinceEpoch(criadoEmMs).toLocalTime();
    const QLocale local;
    return local.toString(quando.date(), QLocale::ShortFormat) + u" · "_s +
           quando.time().toString(u"HH:mm"_s);
}

// The count covers the checkpoint's whole file list, without the mudou() filter of
// arquivosDaResposta, and is 0 when there is no checkpoint. simplified() folds line breaks and
// runs of spaces, so a request of several lines fits the one-line subtitle.
QString lista_de_checkpoints::subtituloDaLinha(const Message& m) {
    const auto c = checkpointDe(m);
    const QString pedido = m.execucao ? leitura_da_execucao::pedido(*m.execucao).simplified() : QString();
    return QString::number(c ? c->arquivos.size() : 0) + u' ' + idioma::t(u"arquivos"_s) + u" · "_s + pedido;
}

// Rows report their position in `mensagens`, not an id, so whoever passes `escolher` must look the
// index up in the same list, in the same order.
ListaDeCheckpoints::ListaDeCheckpoints(QList<Message> mensagens, std::function<void(int)> escolher,
                                       QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"lista-de-checkpoints"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    col->setSpacing(0);
    auto* topo = new QHBoxLayout;
    topo->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    topo->setSpacing(tema::espaco::p);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"relogio"_s, c.naSuperficie).pixmap(18, 18));
    topo->addWidget(icone);
    topo->addWidget(
        rotulo(idioma::t(u"Checkpoints da conversa"_s), c.naSuperficie, tema::Papel::tituloDeLista), 1);
    col->addLayout(topo);
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.divisor)));
    col->addWidget(divisor);
    // The empty case ends the constructor here, so neither the scroll area nor any row exists in
    // it.
    if (mensagens.isEmpty()) {
        auto* vazio = rotulo(idioma::t(u"Nenhuma alteração de arquivo nesta conversa."_s),
                             c.naSuperficieVariante, tema::Papel::corpo);
        vazio->setObjectName(u"checkpoints-vazio"_s);
        vazio->setWordWrap(true);
        vazio->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        // The list's height follows its content: the sentence keeps the lines it wraps to.
        vazio->setMinimumHeight(vazio->heightForWidth(360 - 2 * tema::espaco::p));
        col->addWidget(vazio);
        return;
    }
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget;
    auto* linhas = new QVBoxLayout(corpo);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(0);
    // The row's text column inside the 360-wide list (margins, icon, chevron and frame aside).
    const int larguraDoTexto = 250;
    for (int i = 0; i < mensagens.size(); ++i) {
        const Message& m = mensagens[i];
        // A message whose checkpoint does not decode still gets a row: it is dated by the
        // message's creation time and shows the icon used when nothing can be undone.
        const auto cp = checkpointDe(m);
        auto* linha = new QPushButton;
        linha->setObjectName(u"checkpoint-"_s + m.id);
        linha->setCursor(Qt::PointingHandCursor);
        linha->setFlat(true);
        linha->setStyleSheet(u"QPushButton { border: none; text-align: left; background: transparent; }"
                             u"QPushButton:hover { background: %1; }"_s.arg(tema::css(c.hover)));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        l->setSpacing(tema::espaco::p);
        auto* ic = new QLabel;
        const bool desfazivel = cp && cp->podeDesfazer();
        ic->setObjectName(desfazivel ? u"icone-diferencas"_s : u"icone-restaurado"_s);
        ic->setPixmap(
            recursos::iconeDaInterface(desfazivel ? u"editar"_s : u"desfazer"_s, c.naSuperficieVariante)
                .pixmap(18, 18));
        l->addWidget(ic);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto* titulo = rotulo(lista_de_checkpoints::tituloDaLinha(cp ? cp->criadoEm : m.createdAt),
                              c.naSuperficie, tema::Papel::tituloDeLista);
        titulo->setObjectName(u"titulo"_s);
        textos->addWidget(titulo);
        // Created empty because the text must be cut with this label's own font metrics; the uncut
        // subtitle stays reachable in the tooltip.
        auto* sub = rotulo(QString(), c.naSuperficieVariante, tema::Papel::subtituloDeLista);
        sub->setObjectName(u"subtitulo"_s);
        const QString subtitulo = lista_de_checkpoints::subtituloDaLinha(m);
        sub->setText(sub->fontMetrics().elidedText(subtitulo, Qt::ElideRight, larguraDoTexto));
        sub->setToolTip(componentes::dicaLiteral(subtitulo));
        textos->addWidget(sub);
        l->addLayout(textos, 1);
        auto* seta = new QLabel;
        seta->setPixmap(recursos::iconeDaInterface(u"avancar"_s, c.naSuperficieVariante).pixmap(14, 14));
        l->addWidget(seta);
        // A push button sizes itself from its own text and icon, not from a layout placed inside
        // it; without this minimum the two text lines would be squeezed.
        linha->setMinimumHeight(l->sizeHint().height());
        // Both the callback and the index are copied into the connection, so they do not depend on
        // this constructor's arguments; an empty callback makes the click do nothing.
        connect(linha, &QPushButton::clicked, this, [escolher, i] {
            if (escolher) escolher(i);
        });
        linhas->addWidget(linha);
    }
    linhas->addStretch();
    rolagem->setWidget(corpo);
    col->addWidget(rolagem, 1);
}

// An operation is assigned only when its condition holds; otherwise the field keeps what the
// caller had in it. The conditions are read once, when the card is wired, so a later change shows
// only after wiring again.
void lista_de_checkpoints::ligarCartoes(const ServicosDoChat& servicos, OperacoesDaSanfona& op,
                                        const QString& conversaId, const Message& m) {
    // The closures keep pointers to the services themselves, not to the `servicos` argument, which
    // may be gone when a card is clicked. The services must outlive the cards.
    MotorDoTurno* motor = &servicos.motor;
    RevisaoDeAlteracoes* revisao = &servicos.revisao;
    const ConversaAberta* aberta = &servicos.conversaAberta;
    const QString c = conversaId;
    const QString id = m.id;
    if (m.execucao && leitura_da_execucao::podeRetomar(*m.execucao)) {
        MissoesDoTurno* missoes = &servicos.missoesDoTurno;
        // An empty string means the task was resumed; anything else is the sentence to show. The
        // captures are read again after the await, so the stored operation has to live until the
        // task ends.
        op.retomar = [missoes, c, id]() -> QCoro::Task<QString> {
            auto r = missoes->retomarTarefa(c, id, false);
            if (co_await std::move(r)) co_return QString();
            // The refusal's reason is kept for the conversation.
            const auto recusa = missoes->retomadasRecusadas().constFind(c);
            if (recusa != missoes->retomadasRecusadas().cend() && !recusa->motivo.trimmed().isEmpty())
                co_return idioma::t(recusa->motivo);
            co_return idioma::t(u"Não consegui retomar esta tarefa agora."_s);
        };
        op.cancelarRetomada = [missoes, c, id] {
            // The ids travel as parameters because this inner closure is a local that ends while
            // its task may still be suspended; parameters are kept in the coroutine itself.
            auto cancelar = [missoes](QString conversa, QString mensagem) -> QCoro::Task<> {
                auto r = missoes->cancelarRetomada(conversa, mensagem);
                co_await std::move(r);
            };
            assincrono::soltar(cancelar(c, id), u"[chat] cancelar retomada: "_s);
        };
    }
    if (motor->temAreaIsoladaLocal(id)) {
        op.abrirAreaIsolada = [motor, id](QWidget* contexto) {
            // The context widget may be destroyed while the area is opening, so it is held by
            // QPointer and the failure notice is dropped when it is gone.
            auto abrir = [](MotorDoTurno* motor, QString mensagem, QPointer<QWidget> ctx) -> QCoro::Task<> {
                auto aberta = motor->abrirAreaIsoladaLocal(mensagem);
                const bool ok = co_await std::move(aberta);
                if (!ok && ctx)
                    AvisoNoTopo::avisarNoTopo(ctx, idioma::t(u"Não consegui abrir a área isolada"_s));
            };
            assincrono::soltar(abrir(motor, id, QPointer<QWidget>(contexto)), u"[chat] área isolada: "_s);
        };
    }
    const auto cp = checkpointDe(m);
    // Resuming and the isolated area are wired above this return because they do not need a
    // checkpoint; undo and review do.
    if (!cp) return;
    if (cp->podeDesfazer())
        op.desfazerTurno = [revisao, c, id]() -> QCoro::Task<QString> {
            // Unlike the undo in operacoes(), this one reports by text: an ErroDeEstado becomes
            // the returned sentence, and a partial undo becomes a summary. Other exceptions still
            // reach the caller.
            try {
                auto tarefa = revisao->desfazerTurno(c, id);
                const ResultadoDeRestauracao r = co_await std::move(tarefa);
                co_return resumoDoDesfazerTurno(r);
            } catch (const ErroDeEstado& e) {
                co_return e.mensagem();
            }
        };
    if (!arquivosDaResposta(m).isEmpty())
        op.revisar = [revisao, aberta, c, id, m](QWidget* contexto) {
            // The answer as it is now when its conversation is the open one (the card may be
            // older than the last review); a side panel's conversation reviews the answer its
            // card was drawn from.
            Message atual = m;
            if (aberta->idAberto() == c)
                for (const Message& x : aberta->mensagens())
                    if (x.id == id) atual = x;
            assincrono::soltar(abrirCheckpointDaConversa(contexto, *revisao, c, atual),
                               u"[chat] revisar: "_s);
        };
}

// The id and the message are taken by value since the coroutine outlasts the call that started it.
// Without a context, or with no changed file, it ends without showing anything.
QCoro::Task<> lista_de_checkpoints::abrirCheckpointDaConversa(QWidget* contexto, RevisaoDeAlteracoes& revisao,
                                                              QString conversaId, Message mensagem) {
    const QList<ArquivoDoCheckpoint> arquivos = arquivosDaResposta(mensagem);
    if (!contexto || arquivos.isEmpty()) co_return;
    auto dialogo = revisao_codigo::mostrarRevisaoDeCodigo(
        contexto, arquivos, mensagem.acoes, mensagem.execucao, operacoes(revisao, conversaId, mensagem.id));
    co_await std::move(dialogo);
}

QCoro::Task<> lista_de_checkpoints::mostrarCheckpointsDaConversa(QWidget* contexto,
                                                                 RevisaoDeAlteracoes& revisao,
                                                                 QString conversaId) {
    // The widget can be destroyed during either wait, the fetch or the open list, so it is checked
    // again after each one.
    QPointer<QWidget> ctx = contexto;
    RevisaoDeAlteracoes* r = &revisao;
    auto busca = r->checkpointsDaConversa(conversaId);
    const QList<Message> mensagens = co_await std::move(busca);
    if (!ctx) co_return;
    // The builder holds its own copy of the messages, which keeps a row's index valid for the list
    // read after the choice.
    auto construir = [mensagens](largura::Dropdown& d) -> QWidget* {
        QPointer<largura::Dropdown> p = &d;
        return new ListaDeCheckpoints(mensagens, [p](int i) {
            if (p) p->fechar(QVariant(i));
        });
    };
    // The width of 360 is also assumed by ListaDeCheckpoints, in the height of its empty sentence
    // and in its 250-wide text column; change them together.
    auto lista = largura::abrirDropdown(ctx, std::move(construir), 360, 480);
    const std::optional<QVariant> escolha = co_await std::move(lista);
    // No value means the list was dismissed without a choice.
    if (!escolha || !ctx) co_return;
    const int i = escolha->toInt();
    if (i < 0 || i >= mensagens.size()) co_return;
    const Message escolhida = mensagens[i];
    auto abrir = abrirCheckpointDaConversa(ctx.data(), *r, conversaId, escolhida);
    co_await std::move(abrir);
}
