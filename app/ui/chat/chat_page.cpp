#include "ui/chat/chat_page.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/crescimento_lento.h"
#include "core/base/relogio.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "core/desktop/compartilhado.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/ferramentas/ditado.h"
#include "core/fila_prompts/indisponibilidade_da_fila.h"
#include "core/indice/atalhos_compositor.h"
#include "core/projetos/projeto.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/chat_compartilhado.h"
#include "plataforma/recursos.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/animacao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/largura.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/miolo.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/anexos_do_compositor.h"
#include "ui/chat/avisos_do_chat.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chip_de_politica.h"
#include "ui/chat/chips_de_contexto.h"
#include "ui/chat/compositor_da_conversa.h"
#include "ui/chat/folha_do_modelo.h"
#include "ui/chat/guia_no_chat.h"
#include "ui/chat/historico_da_conversa.h"
#include "ui/chat/lista_de_checkpoints.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/medidor_da_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/menu_de_atalhos.h"
#include "ui/chat/pastilhas_compositor.h"
#include "ui/chat/plano_do_turno.h"
#include "ui/chat/preparo_de_anexos.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/chat/tela_vazia.h"
#include "ui/conta/entrar.h"
#include "ui/conta/onboarding_page.h"
#include "ui/equipe/acoes_chat_compartilhado.h"
#include "ui/equipe/barra_do_chat_compartilhado.h"
#include "ui/filas/painel_da_fila.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/mensagem/contexto_da_mensagem.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/message_view.h"
#include "ui/navegacao/menu_arquivo_desktop.h"
#include "ui/sinapses/balao_de_alerta.h"
#include "ui/sinapses/mascote_flutuante.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/sinapses/sinapse_no_chat.h"
#include "ui/tarefas/objetivo_conversa.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

// ---- Answer groups and the monotonic streaming state

bool EstadoVisualMonotonicoDaConversa::estaTransmitindo(const Message& m, bool ehAViva) {
    if (!m.conversationId.isEmpty() && m.conversationId != _conversa) {
        _finais.clear();
        _conversa = m.conversationId;
        ++_geracao;
    }
    if (message_view::mensagemTemEstadoVisualFinal(m)) _finais.insert(m.id);
    if (ehAViva && !_finais.contains(m.id)) return message_view::respostaEstaVisualmenteEmStreaming(m, true);
    return false;
}

namespace chat_page {

std::optional<QString> mensagemBoasVindas(const std::optional<QString>& nome) {
    const QString limpo = nome.value_or(QString()).simplified();
    if (limpo.isEmpty()) return std::nullopt;
    return idioma::t(u"Bem-vindo de volta"_s) + u", "_s + limpo + u'!';
}

namespace {

// The first-run page gives way to the chat screen once the person is in.
[[maybe_unused]] const bool chatDepoisDaEntrada = [] {
    onboarding::paginaDoChat() = [] { return new ChatPage(false); };
    return true;
}();

bool encerrouSemResposta(const QString& status) {
    return status == QLatin1StringView(models::statusFalhou) ||
           status == QLatin1StringView(models::statusBloqueada) ||
           status == QLatin1StringView(models::statusCancelada);
}

} // namespace

namespace {

// `continuaRespostaVisual` with the local days of both messages already known.
bool continuaNoMesmoDia(const Message& anterior, const Message& atual, QDate diaAnterior, QDate diaAtual) {
    if (anterior.role != u"assistant"_s || atual.role != u"assistant"_s) return false;
    if (encerrouSemResposta(anterior.status) || encerrouSemResposta(atual.status)) return false;
    if (!anterior.model.isEmpty() && !atual.model.isEmpty() && anterior.model != atual.model) return false;
    return diaAnterior == diaAtual;
}

// The texts of one group of answers, a blank line between them; one text is the message's
// own string, shared rather than copied.
QString juntarTextosDoGrupo(const QStringList& textos) {
    return textos.size() == 1 ? textos.front() : textos.join(u"\n\n"_s);
}

// The text of the group that ends at row `i`: its answer's with the ones it continues.
QString textoDoGrupoAte(const QList<LinhaDoHistorico>& linhas, qsizetype i) {
    QStringList textos;
    for (qsizetype j = i; j >= 0; --j) {
        const LinhaDoHistorico& x = linhas.at(j);
        if (const QString t = x.mensagem.text(); !t.isEmpty()) textos.prepend(t);
        if (!x.continuacao) break;
    }
    return juntarTextosDoGrupo(textos);
}

} // namespace

bool continuaRespostaVisual(const Message* anterior, const Message& atual) {
    if (!anterior) return false;
    return continuaNoMesmoDia(*anterior, atual, diaLocal(anterior->createdAt), diaLocal(atual.createdAt));
}

QString textoDaRespostaVisual(const QList<Message>& mostradas, int indice) {
    if (indice < 0 || indice >= mostradas.size()) return {};
    int inicio = indice;
    while (inicio > 0 && continuaRespostaVisual(&mostradas[inicio - 1], mostradas[inicio]))
        --inicio;
    QStringList textos;
    for (int i = inicio; i <= indice; ++i)
        if (const QString t = mostradas[i].text(); !t.isEmpty()) textos << t;
    return juntarTextosDoGrupo(textos);
}

Message mensagemMaisAvancadaVisual(const Message& guardada, const Message& viva) {
    if (guardada.id != viva.id) return viva;
    if (guardada.status == QLatin1StringView(models::statusBloqueada) &&
        viva.status == QLatin1StringView(models::statusStreaming))
        return viva;
    const bool guardadaFinal = message_view::mensagemTemEstadoVisualFinal(guardada);
    const bool vivaFinal = message_view::mensagemTemEstadoVisualFinal(viva);
    if (guardadaFinal && !vivaFinal) return guardada;
    if (!vivaFinal && viva.text().size() < guardada.text().size()) return guardada;
    return viva;
}

AcimaDaLinha::AcimaDaLinha(const Message& m) : id(m.id), role(m.role), createdAt(m.createdAt) {
    if (const std::optional<AutorDaMensagem> a = m.autor()) autorId = a->texto("id");
}

QString LinhaDoHistorico::assinatura(const Store& store) const {
    const auto hash = [](const QString& t) { return QString::number(qHash(t), 16); };
    const Message& m = mensagem;
    QStringList acoes;
    for (const AcaoDaIa& a : m.acoes)
        acoes << (a.aposTexto() ? QString::number(*a.aposTexto()) : QString()) + u':' +
                     QString::number(int(a.ok())) + u':' + hash(a.rotulo());
    const std::optional<AutorDaMensagem> autor = m.autor();
    const QStringList partes = {
        m.id,
        m.status,
        QString::number(m.text().size()),
        // The row shows the time the answer took, from its own figure or else from its times;
        // a later write of the stored answer alone changes nothing it shows.
        QString::number(m.duracaoMs.value_or(m.updatedAt - m.createdAt)),
        m.avaliacaoResposta() + u':' + m.motivoAvaliacaoResposta(),
        acoes.join(u','),
        QString::number(int(continuacao)),
        QString::number(int(fimDoGrupo)),
        textoDoGrupo.isEmpty() && !fimDoGrupo ? QString() : hash(textoDoGrupo),
        (anterior ? anterior->id : QString()) + u':' + (anterior ? anterior->autorId : QString()) + u':' +
            (autor ? QString::fromStdString(json::compacto(autor->mapa())) : QString()),
        store.densidadeDaConversa(),
        store.estiloDosLinksDaConversa(),
        QString::number(int(store.mostrarCartoesDeFontes())),
        store.tamanhoDosCartoesDeFontes(),
        // Colours and texts are taken when a row is built.
        QString::number(int(tema::atual().escuro())) + Idioma::codigo(),
    };
    return partes.join(u'|');
}

namespace {

// `a` and `b` hold the same message: every field the same value, parts and actions the same
// objects. A copy of a message (or of the parse of an unchanged stored row) always is; an
// edited copy may be told apart even when it ends equal, which only costs its row's rebuild.
bool mesmaMensagemDaLinha(const Message& a, const Message& b) {
    return a.id == b.id && a.updatedAt == b.updatedAt && a.createdAt == b.createdAt && a.status == b.status &&
           a.role == b.role && a.model == b.model && a.conversationId == b.conversationId &&
           a.parentId == b.parentId && a.error == b.error && a.tokensIn == b.tokensIn &&
           a.tokensOut == b.tokensOut && a.compacted == b.compacted && a.duracaoMs == b.duracaoMs &&
           a.syncState == b.syncState && a.reasoning == b.reasoning && a.sources == b.sources &&
           models::mesmosObjetos(a.parts, b.parts) && models::mesmosObjetos(a.acoes, b.acoes) &&
           a.execucao.has_value() == b.execucao.has_value() &&
           (!a.execucao || a.execucao->mesmoObjeto(*b.execucao) ||
            a.execucao->toJson() == b.execucao->toJson()) &&
           a.geracaoAoVivo == b.geracaoAoVivo;
}

} // namespace

const QList<LinhaDoHistorico>& LinhasLembradas::montar(const EntradasDoHistorico& entradas,
                                                       EstadoVisualMonotonicoDaConversa& monotonico) {
    if (entradas.conversaId != _conversaId || entradas.compartilhada != _compartilhada ||
        entradas.minhaConta != _minhaConta) {
        _linhas.clear();
        _itens.clear();
        _conversaId = entradas.conversaId;
        _compartilhada = entradas.compartilhada;
        _minhaConta = entradas.minhaConta;
    }
    _refeitas = 0;
    if (!entradas.conversaId) {
        _linhas.clear();
        _itens.clear();
        return _linhas;
    }
    const bool compartilhada = entradas.compartilhada;
    // The messages shown, by address: the stored ones and the live answer put in.
    QList<const Message*> mostradas;
    mostradas.reserve(entradas.mensagens.size() + 1);
    for (const Message& m : entradas.mensagens) {
        if (m.role != u"user"_s && m.role != u"assistant"_s) continue;
        if (!compartilhada && m.status == QLatin1StringView(models::statusNaFila)) continue;
        mostradas << &m;
    }
    std::optional<Message> vivaPosta;
    if (const std::optional<Message>& viva = entradas.viva) {
        bool posta = false;
        for (const Message*& m : mostradas)
            if (m->id == viva->id) {
                vivaPosta = mensagemMaisAvancadaVisual(*m, *viva);
                m = &*vivaPosta;
                posta = true;
            }
        if (!posta) mostradas << &*viva;
    }
    const qsizetype n = mostradas.size();
    const qsizetype antes = _linhas.size();
    // A row at its old place whose message is unchanged keeps what was read of it.
    std::vector<char> igual(size_t(n), 0);
    for (qsizetype i = 0; i < n && i < antes; ++i)
        igual[size_t(i)] = mesmaMensagemDaLinha(_linhas.at(i).mensagem, *mostradas.at(i));
    const QString& minhaConta = entradas.minhaConta;
    // Each message's author and local time are read once: converting to local time and reading
    // the author part cost more than the rest of a row. They are kept in place for the rows
    // whose message is unchanged.
    QList<ItemDaConversa>& itens = _itens;
    for (qsizetype i = 0; i < n; ++i) {
        if (igual[size_t(i)]) continue;
        const Message& m = *mostradas.at(i);
        const std::optional<AutorDaMensagem> autor = m.role == u"assistant"_s ? std::nullopt : m.autor();
        const QString autorId = m.role == u"assistant"_s ? u"ia"_s : autor ? autor->texto("id") : QString();
        ItemDaConversa item{m.id, autorId, QDateTime::fromMSecsSinceEpoch(m.createdAt).toLocalTime(),
                            m.role == u"user"_s && !autorId.isEmpty() && autorId == minhaConta,
                            m.role == u"system"_s};
        if (i < itens.size()) {
            itens[i] = std::move(item);
        } else {
            crescimento_lento::abrirEspaco(itens);
            itens << std::move(item);
        }
    }
    if (itens.size() > n) itens.remove(n, itens.size() - n);
    // What the old rows were, read before they are brought up to date.
    std::vector<char> continuavaAntes(size_t(n), 0), fechavaAntes(size_t(n), 0);
    for (qsizetype i = 0; i < n && i < antes; ++i) {
        continuavaAntes[size_t(i)] = _linhas.at(i).continuacao;
        fechavaAntes[size_t(i)] = _linhas.at(i).fimDoGrupo;
    }
    // A row and the one above it unchanged continue (or not) as they did.
    const auto continua = [&mostradas, &itens, &igual, &continuavaAntes](qsizetype i) {
        if (i == 0) return false;
        if (igual[size_t(i)] && igual[size_t(i - 1)]) return bool(continuavaAntes[size_t(i)]);
        return continuaNoMesmoDia(*mostradas[i - 1], *mostradas[i], itens[i - 1].criadaEm.date(),
                                  itens[i].criadaEm.date());
    };
    // The rows are brought up to date where they lie: a long conversation's rows are neither
    // moved into a new list nor that list allocated at every rebuild.
    QList<LinhaDoHistorico>& linhas = _linhas;
    // The streaming state of a kept row that was not streaming and is not the live one is
    // known without asking: it was asked for this very message before, and nothing was
    // forgotten since.
    const bool mesmoMonotonico = _monotonico == &monotonico && _geracaoDoMonotonico == monotonico.geracao();
    bool continuaProxima = n > 0 && continua(0);
    // Whether every row of the current answer group so far kept its message and its place in the group.
    bool grupoIgual = true;
    for (qsizetype i = 0; i < n; ++i) {
        const Message& m = *mostradas.at(i);
        const bool continuacao = continuaProxima;
        continuaProxima = i + 1 < n && continua(i + 1);
        const bool fimDoGrupo = !continuaProxima;
        // The row and the one above it unchanged: the row is kept, its flags set again below.
        const bool guarda = igual[size_t(i)] && (i == 0 || igual[size_t(i - 1)]);
        if (!continuacao) grupoIgual = true;
        grupoIgual = grupoIgual && igual[size_t(i)] && bool(continuavaAntes[size_t(i)]) == continuacao;
        if (!guarda) {
            ++_refeitas;
            LinhaDoHistorico nova{m};
            // The message above unchanged at its place: what the row read of it stands (the
            // streaming answer's row is built again at every step, under the same prompt).
            if (i > 0)
                nova.anterior = i < antes && igual[size_t(i - 1)] ? linhas.at(i).anterior
                                                                  : AcimaDaLinha(*mostradas.at(i - 1));
            if (i < antes) {
                linhas[i] = std::move(nova);
            } else {
                // A conversation gains a row or two at a time.
                crescimento_lento::abrirEspaco(linhas);
                linhas << std::move(nova);
            }
        }
        LinhaDoHistorico& l = linhas[i];
        l.compartilhada = compartilhada;
        // A kept row's block starts where it did: its item and the one above are unchanged.
        if (!guarda) {
            ItemDaConversa atual = itens[i];
            atual.sistema = false;
            l.iniciaBloco = conversa_entre_pessoas::iniciaBloco(
                atual, i > 0 ? std::optional<ItemDaConversa>(itens[i - 1]) : std::nullopt);
        }
        const bool ehAViva = entradas.transmitindo && *entradas.transmitindo == m.id;
        if (!guarda || ehAViva || l.transmitindo || !mesmoMonotonico)
            l.transmitindo = monotonico.estaTransmitindo(m, ehAViva);
        const bool textoGuardado = guarda && grupoIgual && bool(fechavaAntes[size_t(i)]) == fimDoGrupo;
        l.continuacao = continuacao;
        l.fimDoGrupo = fimDoGrupo;
        if (!fimDoGrupo || m.role != u"assistant"_s)
            l.textoDoGrupo.clear();
        else if (!textoGuardado)
            l.textoDoGrupo = textoDoGrupoAte(linhas, i);
    }
    _monotonico = &monotonico;
    _geracaoDoMonotonico = monotonico.geracao();
    if (linhas.size() > n) linhas.remove(n, linhas.size() - n);
    return _linhas;
}

QList<LinhaDoHistorico> linhasDoHistorico(const EntradasDoHistorico& entradas,
                                          EstadoVisualMonotonicoDaConversa& monotonico) {
    LinhasLembradas lembradas;
    return lembradas.montar(entradas, monotonico);
}

std::optional<PlanoDoTurno> planoDaResposta(const LinhaDoHistorico& l) {
    if (l.transmitindo || l.mensagem.role != u"assistant") return std::nullopt;
    std::optional<PlanoDoTurno> plano = PlanoDoTurno::daMensagem(l.mensagem);
    if (plano && plano->estado == u"pedido") return std::nullopt;
    return plano;
}

PartesDaLinha partesDaLinha(const LinhaDoHistorico& l) {
    PartesDaLinha p;
    const std::optional<AcimaDaLinha>& acima = l.anterior;
    p.divisor =
        !l.compartilhada && divisor_turno::separarTurnos(acima ? &acima->role : nullptr, l.mensagem.role);
    if (!l.compartilhada &&
        mudouDeDia(acima ? std::optional<qint64>(acima->createdAt) : std::nullopt, l.mensagem.createdAt))
        p.separador = l.mensagem.createdAt;
    p.sanfona = l.mensagem.execucao.has_value() ||
                std::any_of(l.mensagem.acoes.cbegin(), l.mensagem.acoes.cend(),
                            [](const AcaoDaIa& a) { return acaoEhEdicaoDeArquivo(a); });
    p.plano = planoDaResposta(l).has_value();
    return p;
}

namespace {
QString sanfonaDe(const LinhaDoHistorico& l, const QString& conversaId, const QString& nomeDoProjeto,
                  const Projetos& projetos, const ServicosDoChat* servicos, EntradasDaSanfona* entradas) {
    const Message& m = l.mensagem;
    const QString nome = nomeDoProjeto.trimmed();
    const std::optional<Projeto> projeto = nome.isEmpty() ? std::nullopt : projetos.porNome(nome);
    if (entradas && servicos) {
        EntradasDaSanfona& e = *entradas;
        e.acoes = m.acoes;
        e.mensagemId = m.id;
        e.transmitindo = l.transmitindo;
        e.souAdmin = servicos->sessaoDaConta.souAdmin();
        e.execucao = m.execucao;
        e.projeto = projeto;
        if (!conversaId.isEmpty()) lista_de_checkpoints::ligarCartoes(*servicos, e.operacoes, conversaId, m);
    }
    QStringList partes{m.id, QString::number(int(l.transmitindo)),
                       QString::number(int(tema::atual().escuro())) + Idioma::codigo(),
                       projeto ? projeto->nome + projeto->caminho : QString(),
                       m.execucao ? QString::fromUtf8(m.execucao->textoGuardado()) : QString()};
    for (const AcaoDaIa& a : m.acoes)
        partes << a.ferramenta() + u':' + QString::number(int(a.ok())) + u':' + a.detalhe() + u':' +
                      a.diferenca() + u':' + QString::number(qHash(a.saida()));
    return partes.join(u'|');
}
} // namespace

QString sanfonaDaLinha(const LinhaDoHistorico& l, const QString& conversaId, const QString& nomeDoProjeto,
                       const Projetos& projetos) {
    return sanfonaDe(l, conversaId, nomeDoProjeto, projetos, nullptr, nullptr);
}

QString sanfonaDaLinha(const LinhaDoHistorico& l, const QString& conversaId, const QString& nomeDoProjeto,
                       const ServicosDoChat& servicos, EntradasDaSanfona& entradas) {
    return sanfonaDe(l, conversaId, nomeDoProjeto, servicos.projetos, &servicos, &entradas);
}

MessageView* construirLinha(const LinhaDoHistorico& linha, const ServicosDoChat& servicos,
                            MessageView* vista) {
    const SessoesDoTurno& sessoes = servicos.sessoes;
    if (!vista) {
        vista = new MessageView;
        vista->setObjectName(u"linha-"_s + linha.mensagem.id);
        contexto_da_mensagem::ligar(vista, servicos.daMensagem());
    }
    vista->setProperty("transmitindo", linha.transmitindo);
    EntradasDaMensagem entradas;
    entradas.mensagem = linha.mensagem;
    entradas.transmitindo = linha.transmitindo;
    entradas.continuaAnterior = linha.continuacao;
    entradas.fechaResposta = linha.fimDoGrupo;
    entradas.iniciaBloco = linha.iniciaBloco;
    entradas.podeParar = linha.podeParar && linha.transmitindo;
    if (linha.transmitindo) {
        // The row's own conversation: a mosaic panel builds rows of another than the open one.
        const QString& conversaId = linha.mensagem.conversationId;
        for (const SessoesDoTurno::FerramentaNaResposta& f : sessoes.ferramentasIntercaladasDe(conversaId))
            entradas.ferramentasIntercaladas << FerramentaEmCurso{f.aposTexto, f.rotulo};
        entradas.escrevendoAgora = sessoes.escrevendoAgoraDe(conversaId);
    }
    if (linha.fimDoGrupo && linha.mensagem.role == u"assistant"_s)
        entradas.textoDaResposta = linha.textoDoGrupo;
    contexto_da_mensagem::preencherPreferencias(entradas, servicos.store);
    entradas.construirFerramentas = [](const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                                       const std::optional<Json>& escrevendo) -> QWidget* {
        return new SanfonaIntercaladaDeAcoes(acoes, emCurso, escrevendo);
    };
    vista->definir(std::move(entradas), contexto_da_mensagem::para(linha.mensagem, servicos.daMensagem()));
    return vista;
}

void ligarAcoesDaLinha(MessageView* vista, QObject* dono, const ServicosDoChat& servicos,
                       std::function<QCoro::Task<>(Message, QString)> agir, const QString& etiqueta) {
    const ServicosDoChat s = servicos;
    QPointer<QObject> d = dono;
    QPointer<MessageView> v = vista;
    // "Entrar" under an expired session opens the sign-in dialog over the row's window.
    QObject::connect(vista, &MessageView::entrarPedido, dono, [v, etiqueta] {
        if (!v) return;
        assincrono::soltar(
            [](QPointer<MessageView> vista) -> QCoro::Task<> {
                if (vista) co_await entrar::abrirEntrar(vista);
            }(v),
            etiqueta + u"entrar: "_s);
    });
    QObject::connect(vista, &MessageView::agiu, dono, [d, v, agir, etiqueta](const QString& acao) {
        if (!d || !v || !v->entradas().mensagem) return;
        assincrono::soltar(agir(*v->entradas().mensagem, acao), etiqueta + u"ação: "_s);
    });
    QObject::connect(
        vista, &MessageView::menuPedido, dono,
        [d, v, s, agir, etiqueta](const QPoint& global, bool deUsuario) {
            if (!d || !v || !v->entradas().mensagem) return;
            const Message& m = *v->entradas().mensagem;
            // A shared chat's message has the room's actions.
            if (s.compartilhado.salaDe(m.conversationId)) {
                const auto aoAgir = [d, m, agir, etiqueta](const QString& acao) {
                    if (d) assincrono::soltar(agir(m, acao), etiqueta + u"ação: "_s);
                };
                assincrono::soltar(acoes_chat_compartilhado::abrirAcoesDoCompartilhado(v, m, aoAgir, global,
                                                                                       s.compartilhado),
                                   etiqueta + u"menu do compartilhado: "_s);
                return;
            }
            acoes_mensagem_pessoal::EntradasDoMenu entradas{m, deUsuario, v->entradas().textoDaResposta,
                                                            s.envio.ehCompartilhada(m.conversationId),
                                                            s.daMensagem()};
            assincrono::soltar(
                [](QPointer<QObject> dono, QPointer<MessageView> vista,
                   std::function<QCoro::Task<>(Message, QString)> agir,
                   acoes_mensagem_pessoal::EntradasDoMenu e, QPoint onde) -> QCoro::Task<> {
                    const Message m = e.mensagem;
                    auto menu = acoes_mensagem_pessoal::menuDaMensagem(vista, onde, std::move(e));
                    const std::optional<QString> acao = co_await std::move(menu);
                    if (!acao || !dono) co_return;
                    auto tarefa = agir(m, *acao);
                    co_await std::move(tarefa);
                }(d, v, agir, std::move(entradas), global),
                etiqueta + u"menu da mensagem: "_s);
        });
}

} // namespace chat_page

// ---- The page

ChatPage::ChatPage(bool flutuante, ServicosDoChat servicos, QWidget* pai)
    : QWidget(pai), _flutuante(flutuante), _servicos(servicos), _conversa(servicos.conversaAberta),
      _envio(servicos.envio), _motor(servicos.motor), _sessoes(servicos.sessoes), _ajustes(servicos.ajustes),
      _provedores(servicos.provedores), _sessao(servicos.sessaoDaConta), _lista(servicos.lista),
      _plano(servicos.plano), _religador(servicos.religador) {
    setProperty("papel", u"pagina"_s);
    setAttribute(Qt::WA_StyledBackground);
    QPointer<ChatPage> eu = this;
    EstadoDoCompositor::Dono dono;
    ConversaAberta* aberta = &_conversa;
    dono.conversa = [aberta] { return aberta->atual(); };
    dono.mensagens = [aberta] { return aberta->mensagens(); };
    dono.avisar = [eu](const QString& texto, bool erro) {
        if (eu) eu->_aviso(texto, erro);
    };
    dono.podeEnviar = [eu] { return eu && eu->_podeEnviar(); };
    dono.semProvedor = [eu] {
        if (eu) eu->openSettings();
    };
    dono.aoEntregar = [eu] {
        if (eu) eu->_seguindoFim = true;
    };
    _estado = new EstadoDoCompositor(std::move(dono), this, _servicos);
    _controlador = _estado->controlador();
    _montar();

    // What the page shows: the open conversation and its settings, its queue, the signed-in
    // account (the welcome, whose prompts are "mine"), the providers (the unavailable-chat notice).
    connect(&_conversa, &ConversaAberta::mudou, this, &ChatPage::_onState);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &ChatPage::_onState);
    connect(&_envio, &FilaDeEnvio::mudou, this, &ChatPage::_onState);
    connect(&_sessao, &SessaoDaConta::mudou, this, &ChatPage::_onState);
    connect(&_provedores, &Provedores::mudou, this, &ChatPage::_onState);
    // The reconnection of a remote project (the unavailable-chat notice says it reconnects).
    connect(&_religador, &Religador::mudou, this, &ChatPage::_onState);
    connect(&_motor, &MotorDoTurno::mudou, this, &ChatPage::_aoMudarMotor);
    connect(&_sessoes, &SessoesDoTurno::mudou, this, &ChatPage::_aoMudarMotor);
    connect(&_sessoes, &SessoesDoTurno::respostaVivaMudou, this, &ChatPage::_aoMudarRespostaViva);
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, &ChatPage::_aoMudarTema);
    // A shared chat's room changed: read marks alone move the ticks of one's own messages.
    connect(&_servicos.compartilhado, &ChatCompartilhado::mudou, this, [this] {
        if (_envio.ehCompartilhada(_conversa.idAberto())) _pedirHistorico();
    });
    connect(_estado, &EstadoDoCompositor::mudou, this, &ChatPage::_reconstruirAnexos);
    connect(_controlador, &EntradaComMencoes::mudou, this, &ChatPage::_aoMudarRascunho);
    if (!_flutuante) connect(&_servicos.aprender, &AprenderLumora::mudou, this, &ChatPage::_aoMudarGuia);
    // A companion's chat asked to open: the screen shown inside the layout and an open drawer
    // give way to it.
    connect(&_servicos.pedidoDeAbrirSinapse, &sinapse_page::PedidoDeAbrirSinapse::mudou, this, [this] {
        _servicos.telasNoLayout.fechar();
        if (auto* sobre = static_cast<largura::Sobreposicao*>(_gavetaSobreposta.data());
            sobre && !sobre->fechado())
            sobre->fechar();
    });
    // A companion known later (its list arrives after the conversation opened) brings its button.
    connect(&servicos::sinapses().avisos(), &AvisosDasSinapses::mudou, this, [this] { _atualizarMoldura(); });
    if (!_flutuante)
        _servicos.recebido.aoChegar([eu](const QString& texto, const QList<ContentPart>& partes) {
            if (eu)
                assincrono::soltar(eu->chegouCompartilhadoParaTeste(texto, partes),
                                   u"[chat] compartilhado: "_s);
        });
    // The welcome is tried after the first frame and on every change of the state.
    QTimer::singleShot(0, this, [eu] {
        if (eu) eu->_mostrarBoasVindasSePronta();
    });
    _onState();
    // The page comes with its rows built.
    montarHistoricoPendente();
}

ChatPage::~ChatPage() {
    for (QObject* servico : std::initializer_list<QObject*>{&_conversa, &_ajustes, &_envio, &_sessao, &_motor,
                                                            &_sessoes, &_religador})
        disconnect(servico, nullptr, this, nullptr);
    disconnect(&_provedores, nullptr, this, nullptr);
    _servicos.comandosDaBarra.retirarLateral(this);
    if (_gavetaSobreposta) _gavetaSobreposta->deleteLater();
    // Nothing of the prompt state reaches the page while its children go.
    disconnect(_estado, nullptr, this, nullptr);
    _estado->preparo()->dispose();
}

void ChatPage::_tomarOTeclado() {
    QPointer<ChatPage> eu = this;
    QTimer::singleShot(0, this, [eu] {
        if (!eu || !eu->isVisible() || !eu->_compositor) return;
        QPlainTextEdit* entrada = eu->_compositor->entrada();
        QWidget* foco = QApplication::focusWidget();
        const bool digitando = foco && foco != entrada && foco->isVisible() &&
                               (qobject_cast<QLineEdit*>(foco) || qobject_cast<QTextEdit*>(foco) ||
                                qobject_cast<QPlainTextEdit*>(foco));
        if (!digitando) entrada->setFocus(Qt::OtherFocusReason);
    });
}

void ChatPage::_montar() {
    auto* centro = new QWidget;
    auto* coluna = new QVBoxLayout(centro);
    coluna->setContentsMargins(0, 0, 0, tema::espaco::g);
    coluna->setSpacing(0);
    auto* chips = new ChipsDeContexto(_conversa, _ajustes, _motor, _sessoes, nullptr, _servicos.projetos,
                                      _servicos.terminais, _servicos.avisos, _servicos.area);
    _faixa = chips->faixa();
    coluna->addWidget(chips);

    _historico = new ListaDeMensagens;
    _historico->setObjectName(u"historico"_s);
    // Rows keep 8 above the first and 16 below the last; each row sets its own width.
    _historico->definirMargens(QMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::g));
    _historico->definirEspacamento(tema::espaco::p);
    _vazio = tela_vazia::paraAPagina(this);
    _historico->definirVazio(_vazio);
    _historico->definirConstrutor([this](int i) { return _construirLinhaViva(i); });
    _historico->definirEstimativa([this](int i, int largura) {
        // About one line of body text per 8 px of width and character, plus the row's
        // header and bar; measured once the row is built.
        if (i < 0 || i >= _linhasAtuais.size()) return 120;
        const QString texto = _linhasAtuais.at(i).mensagem.text();
        const int porLinha = std::max(20, std::min(largura, 760) / 8);
        const int linhas = int(texto.size() / porLinha) + int(texto.count(u'\n')) + 1;
        return 64 + 22 * std::min(linhas, 4000);
    });
    _historico->definirPresoAoFim([this] { return _seguindoFim && _servicos.store.acompanharResposta(); });
    _historico->viewport()->installEventFilter(this);
    QScrollBar* barra = _historico->verticalScrollBar();
    connect(barra, &QScrollBar::actionTriggered, this, [this, barra](int acao) {
        if (_rolagemDoCodigo) return;
        const bool paraOInicio =
            acao == QAbstractSlider::SliderSingleStepSub || acao == QAbstractSlider::SliderPageStepSub ||
            acao == QAbstractSlider::SliderToMinimum ||
            (acao == QAbstractSlider::SliderMove && barra->sliderPosition() < barra->value());
        if (paraOInicio) _pararDeSeguir();
        _fimDaRolagemTemporizador->iniciar(150);
    });
    connect(barra, &QScrollBar::sliderReleased, this, &ChatPage::_fimDaRolagem);
    connect(barra, &QScrollBar::rangeChanged, this, [this, barra](int, int maximo) {
        if (_seguindoFim && _servicos.store.acompanharResposta()) {
            _rolagemDoCodigo = true;
            barra->setValue(maximo);
            _rolagemDoCodigo = false;
        }
    });
    _fimDaRolagemTemporizador = std::make_unique<relogio::Temporizador>();
    connect(_fimDaRolagemTemporizador.get(), &relogio::Temporizador::disparou, this,
            &ChatPage::_fimDaRolagem);
    coluna->addWidget(_historico, 1);

    // The queue panel under the messages follows the open conversation.
    auto* painelDaFila = new PainelDaFilaDaConversa(std::nullopt, _flutuante, _envio);
    coluna->addWidget(painelDaFila);
    ConversaAberta* aberta = &_conversa;
    auto seguirConversa = [painelDaFila, aberta] { painelDaFila->definirConversa(aberta->idAberto()); };
    connect(aberta, &ConversaAberta::mudou, painelDaFila, seguirConversa);
    seguirConversa();

    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 0);
    _compositor = new CompositorDaConversa(_entradasDoCompositor(), _servicos);
    QPointer<ChatPage> eu = this;
    // The notices and the composer follow the same body width as the rows.
    auto* colunaDoRodape = new QWidget;
    auto* pilha = new QVBoxLayout(colunaDoRodape);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(tema::espaco::p);
    _indisponivel = new ChatIndisponivel(_envio, _conversa, _religador, _sessao);
    _indisponivel->abrirAjustes = [eu] {
        if (eu) eu->openSettings();
    };
    // Centred, at most 920 wide.
    auto* mioloDoAviso = new Miolo(_indisponivel, 920);
    mioloDoAviso->setObjectName(u"miolo-do-aviso"_s);
    pilha->addWidget(mioloDoAviso);
    // The open conversation's long task; its tasks open in the bench's side panel.
    auto* objetivo = new ObjetivoDaConversa(
        std::nullopt, [&area = _servicos.area] { area.mostrarPainelEm(Painel::tarefas); });
    pilha->addWidget(objetivo, 0, Qt::AlignLeft);
    connect(aberta, &ConversaAberta::mudou, objetivo,
            [objetivo, aberta] { objetivo->definirConversa(aberta->idAberto()); });
    // A shared chat's room: the reply target, who types, the AI, one's waiting prompts, who read.
    auto* barraDaSala =
        new BarraDoChatCompartilhado(_servicos.compartilhado, {[aberta] { return aberta->idAberto(); },
                                                               [aberta] { return aberta->mensagens(); }});
    pilha->addWidget(barraDaSala);
    connect(aberta, &ConversaAberta::mudou, barraDaSala,
            [barraDaSala, aberta] { barraDaSala->definirConversa(aberta->idAberto()); });
    barraDaSala->definirConversa(aberta->idAberto());
    pilha->addWidget(_compositor);
    _mioloDoRodape = new MioloDaConversa(colunaDoRodape, _servicos.store.layoutDaConversa());
    rodape->addWidget(_mioloDoRodape);
    coluna->addLayout(rodape);
    // The invitations float in the history's top-right corner.
    _convites = new ConvitesDeChat(
        [eu](SugestaoDeChat s) {
            if (eu) assincrono::soltar(eu->_abrirConviteDeChat(std::move(s)), u"[chat] convite: "_s);
        },
        centro, _servicos.sugestoes);
    _historico->installEventFilter(this);
    if (!_flutuante) {
        // A companion whose presence is the app (or the desktop) floats over the messages.
        _mascoteFlutuante = new MascoteFlutuante(
            _historico,
            [aberta] {
                const std::optional<QString> id = aberta->idAberto();
                const std::optional<Zerudad> dona = id ? servicos::sinapses().daConversa(*id) : std::nullopt;
                return dona ? dona->id : QString();
            },
            [](const Zerudad& s) { return new BalaoDeAlertaDaSinapse(s.id); }, {}, this);
        connect(aberta, &ConversaAberta::mudou, _mascoteFlutuante, &MascoteFlutuante::atualizar);
        // One pointer source for every living figure of the page (side column, header, panel).
        _mascoteFlutuante->definirEscopo(this);
    }
    _montarMoldura(centro);
}

void ChatPage::_aoMudarTema() {
    // Rows and cards take their colours when built: every one is built again.
    for (LinhaGuardada& g : _linhasPorId)
        g.assinatura.clear();
    ++_geracaoDasLinhas;
    if (_sinapseNoChat) _sinapseNoChat->reconstruir();
    if (_mascoteFlutuante) _mascoteFlutuante->reconstruir();
    _atualizarMoldura();
    _montarTrilho();
    if (_indisponivel) _indisponivel->atualizar(true);
    if (_convites) _convites->reconstruir();
    _pedirHistorico();
}

CompositorDaConversa::Entradas ChatPage::_entradasDoCompositor() {
    QPointer<ChatPage> eu = this;
    CompositorDaConversa::Entradas e = _estado->entradas();
    e.aoAnexarArquivos = [eu] {
        if (eu) assincrono::soltar(eu->_attachArquivos(), u"[chat] anexos: "_s);
    };
    e.aoAnexarImagens = [eu](bool daCamera) {
        if (eu) assincrono::soltar(eu->_anexarImagens(daCamera), u"[chat] imagens: "_s);
    };
    e.aoReceberArquivos = [eu](QList<ArquivoEscolhido> arquivos) {
        if (eu) eu->receberSoltosParaTeste(arquivos);
    };
    e.aoAvisar = [eu](const QString& texto) {
        if (eu) eu->_aviso(texto, true);
    };
    e.donoDoDitado = this;
    // The guide's frames belong to the main window's page only.
    e.guia = _flutuante ? nullptr : &_servicos.aprender;
    return e;
}

QCoro::Task<> ChatPage::_attachArquivos() {
    QPointer<ChatPage> eu = this;
    auto escolha = _estado->escolherArquivos(this);
    const std::optional<QList<ArquivoEscolhido>> arquivos = co_await std::move(escolha);
    if (eu && arquivos) eu->receberArquivosParaTeste(*arquivos);
}

QCoro::Task<> ChatPage::_anexarImagens(bool daCamera) {
    QPointer<ChatPage> eu = this;
    QPointer<QWidget> pai = this;
    auto escolha = _estado->escolherArquivos(
        this, [pai, daCamera] { return anexos::escolherImagens(pai, daCamera); }, daCamera);
    const std::optional<QList<ArquivoEscolhido>> arquivos = co_await std::move(escolha);
    if (eu && arquivos) eu->receberArquivosParaTeste(*arquivos);
}

void ChatPage::_reconstruirAnexos() {
    if (_compositor) _compositor->definir(_entradasDoCompositor());
}

void ChatPage::receberArquivosParaTeste(const QList<ArquivoEscolhido>& arquivos,
                                        std::function<bool()> aindaValido) {
    if (arquivos.isEmpty()) return;
    QPointer<ChatPage> eu = this;
    if (!aindaValido) {
        // By default: the same local account, while the page is shown.
        const qint64 geracao = _servicos.store.geracaoContaLocal();
        aindaValido = [eu, geracao] {
            return eu && eu->isVisible() && eu->_servicos.store.geracaoContaLocal() == geracao;
        };
    }
    _estado->receber(arquivos, std::move(aindaValido));
}

void ChatPage::receberSoltosParaTeste(const QList<ArquivoEscolhido>& arquivos) {
    // A drop or paste belongs to the conversation open when it was made.
    const GuardaDaTela guarda(this, &_conversa, _servicos.store);
    receberArquivosParaTeste(arquivos, [this, guarda] { return guarda.valida() && isVisible(); });
}

void ChatPage::_aviso(const QString& texto, bool erro) {
    if (erro) {
        // The error icon gives the banner its error tone.
        DescricaoDoAviso d;
        d.conteudo = PecaDoAviso::emLinha(
            {PecaDoAviso::deIcone(QStringLiteral("error_outline_rounded")), PecaDoAviso::deTexto(texto)});
        AvisoNoTopo::avisarNoTopo(this, d);
    } else {
        AvisoNoTopo::avisarNoTopo(this, texto);
    }
    Q_EMIT avisou(texto, erro);
}

void ChatPage::_toBottom(bool animar) {
    QScrollBar* barra = _historico->verticalScrollBar();
    if (!barra) return;
    _rolagemDoCodigo = true;
    if (!animar) {
        barra->setValue(barra->maximum());
        _rolagemDoCodigo = false;
        return;
    }
    auto* animacao = new QPropertyAnimation(barra, "value", this);
    animacao->setDuration(220);
    animacao->setEasingCurve(QEasingCurve::OutCubic);
    animacao->setEndValue(barra->maximum());
    connect(animacao, &QPropertyAnimation::finished, this, [this] { _rolagemDoCodigo = false; });
    animacao->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatPage::openSettings() {
    tela_no_layout::abrirTela(
        u"ajustes"_s, [] { return new SettingsPage(u"conta"_s); }, Navegador::atual(), u"ajustes"_s);
}

void ChatPage::_pararDeSeguir() {
    _seguindoFim = false;
}

void ChatPage::_fimDaRolagem() {
    QScrollBar* barra = _historico->verticalScrollBar();
    if (!_seguindoFim && barra->value() >= barra->maximum() - 120) _seguindoFim = true;
}

bool ChatPage::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _historico && evento->type() == QEvent::Resize) _posicionarConvites();
    if (objeto == _historico->viewport() && evento->type() == QEvent::Wheel) {
        const auto* roda = static_cast<QWheelEvent*>(evento);
        // Towards the start of the list: the person is reading back.
        if (roda->angleDelta().y() > 0 || roda->pixelDelta().y() > 0) _pararDeSeguir();
        _fimDaRolagemTemporizador->iniciar(150);
    }
    return QWidget::eventFilter(objeto, evento);
}

QCoro::Task<> ChatPage::chegouCompartilhadoParaTeste(QString texto, QList<ContentPart> partes) {
    if (texto.isEmpty() && partes.isEmpty()) co_return;
    // What was shared under one account never lands in another's composer.
    const GuardaDaTela guarda(this, nullptr, _servicos.store);
    if (_conversa.atual() && !_conversa.mensagens().isEmpty()) {
        auto nova = _conversa.novaConversa();
        auto depois = guarda.depois(std::move(nova));
        if (!co_await std::move(depois)) co_return;
    }
    if (!guarda.valida() || !isVisible()) co_return;
    _estado->adicionarAnexos(partes);
    if (!texto.isEmpty()) {
        const QString atual = _controlador->texto().trimmed();
        const QString novo = atual.isEmpty() ? texto : atual + u"\n\n"_s + texto;
        _controlador->definirValor(novo, int(novo.size()));
    }
    _reconstruirAnexos();
    _compositor->entrada()->setFocus();
}

void ChatPage::_aoMudarRascunho() {
    const QString texto = _controlador->texto();
    AprenderLumora& guia = _servicos.aprender;
    if (!_flutuante)
        if (const std::optional<QString> passo = _rascunhoDoGuia.editar(texto, guia.progresso()))
            guia.observar(*passo);
    // A guide exercise is no typing to tell anyone about.
    if (_rascunhoDoGuia.temRascunho() || guia.progresso().ativo) return;
    const bool digitando = !texto.trimmed().isEmpty();
    const std::optional<QString> aberta = _conversa.idAberto();
    if (aberta)
        if (const std::optional<Zerudad> sinapse = _servicos.sinapses.daConversa(*aberta))
            VigiaDoHumor::compartilhado(_servicos.sinapses, *sinapse).usuarioDigitando(digitando);
    if (digitando) _servicos.compartilhado.digitando(aberta);
}

void ChatPage::_aoMudarGuia() {
    if (_servicos.aprender.progresso().ativo && _ajustes.precisaEscolherModo())
        assincrono::soltar(_ajustes.escolherSoConversar(), u"[aprender] modo: "_s);
}

void ChatPage::_mostrarBoasVindasSePronta() {
    if (_flutuante || _boasVindasMostradas || !isVisible()) return;
    const std::optional<QString> texto = chat_page::mensagemBoasVindas(
        _sessao.conta() ? std::optional<QString>(_sessao.conta()->name) : std::nullopt);
    if (!texto) return;
    _boasVindasMostradas = true;
    QPointer<ChatPage> eu = this;
    QTimer::singleShot(0, this, [eu, texto] {
        if (!eu || !eu->isVisible()) return;
        const tema::Cores& cores = tema::atual().cores();
        DescricaoDoAviso d;
        d.conteudo =
            PecaDoAviso::emLinha({PecaDoAviso::deIcone(u"waving_hand"_s), PecaDoAviso::deTexto(*texto)});
        d.corDeFundo = cores.naSuperficie;
        d.largura = 430;
        d.persistente = false;
        AvisoNoTopo::avisarNoTopo(eu, d);
    });
}

void ChatPage::_posicionarConvites() {
    if (!_convites || !_historico) return;
    _convites->adjustSize();
    const QRect area = _historico->geometry();
    const QSize tamanho = _convites->sizeHint();
    const int barra =
        _historico->verticalScrollBar()->isVisible() ? _historico->verticalScrollBar()->width() : 0;
    _convites->setGeometry(area.right() - barra - tema::espaco::m - tamanho.width(),
                           area.top() + tema::espaco::m, tamanho.width(), tamanho.height());
    _convites->raise();
}

void ChatPage::_onState() {
    _atualizarMoldura();
    _mostrarBoasVindasSePronta();
    _mioloDoRodape->setVisible(tela_vazia::mostraCompositor(_conversa, _ajustes, _servicos.aprender));
    if (_indisponivel) _indisponivel->atualizar();
    if (_convites) {
        _convites->definirConversa(_conversa.idAberto());
        _posicionarConvites();
    }
    _pedirHistorico();
    _seguirOFimSeAcompanha();
}

void ChatPage::_aoMudarMotor() {
    // What the engine changes here: the live answer among the rows, and whether a row streams.
    _pedirHistorico();
    _seguirOFimSeAcompanha();
}

void ChatPage::_aoMudarRespostaViva(const QString& conversaId) {
    if (_conversa.idAberto() != conversaId || _vivaEsperaABatida) return;
    // While a reveal runs its next step reads the new text, and that step's pass of the list and
    // its frame show it: the row waits for that beat instead of laying out and painting the list
    // in a frame of its own in between.
    _vivaEsperaABatida = RelogioDeQuadros::naProximaBatida(this, [this, conversaId] {
        _vivaEsperaABatida = false;
        _mostrarRespostaViva(conversaId);
    });
}

void ChatPage::_mostrarRespostaViva(const QString& conversaId) {
    if (_conversa.idAberto() != conversaId) return;
    // A rebuild already on its way takes the live text with the rest.
    if (_historicoPendente || !_atualizarSoARespostaViva()) _pedirHistorico();
    _seguirOFimSeAcompanha();
}

void ChatPage::_pedirHistorico() {
    ++_historicosPedidos;
    if (_historicoPendente) return;
    _historicoPendente = true;
    QMetaObject::invokeMethod(this, &ChatPage::montarHistoricoPendente, Qt::QueuedConnection);
}

void ChatPage::montarHistoricoPendente() {
    if (_historicoPendente) _reconstruirHistorico();
}

bool ChatPage::_atualizarSoARespostaViva() {
    // Only the streaming answer's own text moved: the other rows, the keys and the row's place
    // in its group stay as the last rebuild made them. Anything else (another status, another
    // message, a new row) goes through the whole rebuild.
    const std::optional<Conversation>& aberta = _conversa.atual();
    if (!aberta || _linhasAtuais.isEmpty()) return false;
    const std::optional<Message> viva = _sessoes.mensagemViva(aberta->id);
    const std::optional<QString> transmitindo = _sessoes.mensagemTransmitindoId();
    chat_page::LinhaDoHistorico& l = _linhasAtuais.last();
    if (!viva || !transmitindo || *transmitindo != viva->id || !l.transmitindo || l.mensagem.id != viva->id)
        return false;
    Message m = *viva;
    const QList<Message>& guardadas = _conversa.mensagens();
    for (auto it = guardadas.crbegin(); it != guardadas.crend(); ++it)
        if (it->id == viva->id) {
            m = chat_page::mensagemMaisAvancadaVisual(*it, *viva);
            break;
        }
    if (m.status != l.mensagem.status || m.role != l.mensagem.role || m.model != l.mensagem.model ||
        m.createdAt != l.mensagem.createdAt || !_monotonico.estaTransmitindo(m, true))
        return false;
    l.mensagem = std::move(m);
    // The group's text, as the whole rebuild joins it.
    if (l.mensagem.role == u"assistant"_s)
        l.textoDoGrupo = chat_page::textoDoGrupoAte(_linhasAtuais, _linhasAtuais.size() - 1);
    ++_atualizacoesDaViva;
    if (MensagemViva* construida = _historico->linha(l.mensagem.id)) _atualizarLinha(construida, l);
    // One pass of the list in this turn of the loop, shared with the reveal step of the row.
    _historico->agendarDisposicao();
    return true;
}

void ChatPage::_seguirOFimSeAcompanha() {
    if (_servicos.store.acompanharResposta() && _seguindoFim && !_saltoAgendado) {
        _saltoAgendado = true;
        QPointer<ChatPage> eu = this;
        QTimer::singleShot(0, this, [eu] {
            if (!eu) return;
            eu->_saltoAgendado = false;
            if (eu->_seguindoFim) {
                eu->_historico->rolarParaOFim();
            }
        });
    }
}

LinhaDoHistoricoView* ChatPage::_novaLinha(const QString& id) {
    auto* vista = new MessageView;
    vista->setObjectName(u"linha-"_s + id);
    contexto_da_mensagem::ligar(vista, _servicos.daMensagem());
    chat_page::ligarAcoesDaLinha(
        vista, this, _servicos,
        [this](Message m, QString acao) { return messageActionParaTeste(std::move(m), std::move(acao)); },
        u"[chat] "_s);
    return new LinhaDoHistoricoView(id, vista, _servicos.store.layoutDaConversa());
}

void ChatPage::_definirSanfona(LinhaDoHistoricoView* linha, const chat_page::LinhaDoHistorico& l,
                               const QString& assinatura) {
    const Message& m = l.mensagem;
    if (assinatura.isEmpty()) {
        linha->definirSanfona(nullptr);
        linha->assinaturaDaSanfona.clear();
        return;
    }
    if (linha->sanfona() && linha->assinaturaDaSanfona == assinatura) return;
    linha->assinaturaDaSanfona = assinatura;

    const QString conversaId = _conversa.idAberto().value_or(QString());
    const QString nomeDoProjeto = _conversa.atual() ? _conversa.atual()->projeto : QString();
    const std::optional<PlanoDoTurno> plano = chat_page::planoDaResposta(l);
    EntradasDaSanfona e;
    chat_page::sanfonaDaLinha(l, conversaId, nomeDoProjeto, _servicos, e);
    e.operacoes.abrirTarefas = [&area = _servicos.area] { area.mostrarPainelEm(Painel::tarefas); };
    if (e.projeto) {
        QPointer<ChatPage> eu = this;
        const QString nome = e.projeto->nome;
        e.operacoes.abrirProjeto = [eu, nome] {
            if (eu) eu->_abrirProjetoVinculado(nome);
        };
    }
    // The same answer's cards take its new state in place (the task card follows its stages);
    // a plan stands in its own card, built again.
    if (!plano && linha->sanfona())
        if (auto* atual = linha->sanfona()->findChild<SanfonaDeAcoes*>(u"blocos-de-execucao"_s);
            atual && atual->atualizar(e))
            return;
    auto* caixa = new QWidget;
    caixa->setObjectName(u"acoes-"_s + m.id);
    auto* dentro = new QVBoxLayout(caixa);
    dentro->setContentsMargins(0, 0, 0, 0);
    // A plan stands in place of the answer's text: the card shows it with its controls.
    if (plano && linha->vista()) linha->vista()->hide();
    if (plano && _conversa.atual()) {
        const QString conversaId = _conversa.atual()->id;
        const QString mensagemId = m.id;
        PlanoDaConversa* planos = &_plano;
        CartaoPlanoDoTurno::Salvar salvar = [planos, conversaId, mensagemId](QString texto) {
            return planos->editarPlano(conversaId, mensagemId, texto);
        };
        CartaoPlanoDoTurno::Aprovar aprovar = [planos, conversaId, mensagemId]() {
            return planos->aprovarPlano(conversaId, mensagemId, false);
        };
        auto* cartao = new CartaoPlanoDoTurno(*plano, std::move(salvar), std::move(aprovar));
        cartao->setObjectName(u"plano-"_s + m.id);
        dentro->addWidget(cartao);
    }
    dentro->addWidget(new SanfonaDeAcoes(std::move(e), nullptr, _servicos.sanfonas, _servicos.projetos,
                                         _servicos.servidorPrevia));
    linha->definirSanfona(caixa);
}

void ChatPage::_abrirProjetoVinculado(const QString& nome) {
    _servicos.projetos.irPara(nome);
    _servicos.area.mostrarPainelEm(Painel::projeto);
}

void ChatPage::_reconstruirHistorico() {
    VigiaDeTravamento::marcar(u"chat:montar"_s);
    _historicoPendente = false;
    ++_historicosMontados;
    chat_page::EntradasDoHistorico entradas;
    if (const std::optional<Conversation>& aberta = _conversa.atual()) {
        entradas.conversaId = aberta->id;
        entradas.mensagens = _conversa.mensagens();
        entradas.compartilhada = _envio.ehCompartilhada(aberta->id);
        entradas.viva = _sessoes.mensagemViva(aberta->id);
        entradas.transmitindo = _sessoes.mensagemTransmitindoId();
        entradas.minhaConta = _sessao.idDaConta();
    }
    // The room of an open shared chat is followed live while it stays open.
    _servicos.compartilhado.seguirAoVivo(_conversa.idAberto());
    _lembradas.montar(entradas, _monotonico);
    if (_mioloDoRodape) _mioloDoRodape->definirLayout(_servicos.store.layoutDaConversa());
    for (auto it = _linhasPorId.begin(); it != _linhasPorId.end();) {
        if (!it->linha)
            it = _linhasPorId.erase(it);
        else
            ++it;
    }
    // The list is handed new keys only when a row came, went or moved: the same keys would
    // only make it walk every row again.
    const QStringList& antes = _historico->chaves();
    bool mesmasChaves = antes.size() == _linhasAtuais.size();
    for (qsizetype i = 0; mesmasChaves && i < antes.size(); ++i)
        mesmasChaves = antes.at(i) == _linhasAtuais.at(i).mensagem.id;
    if (!mesmasChaves) {
        QStringList chaves;
        chaves.reserve(_linhasAtuais.size());
        for (const chat_page::LinhaDoHistorico& l : std::as_const(_linhasAtuais))
            chaves << l.mensagem.id;
        ++_chavesDefinidas;
        _historico->definirChaves(chaves);
    }
    // Only the rows the list has built are brought up to date; the others are built from
    // the current rows when they come near the view.
    for (MensagemViva* viva : _historico->construidas())
        if (const int i = _historico->indiceDe(viva->idDaLinha()); i >= 0 && i < _linhasAtuais.size())
            _atualizarLinha(viva, _linhasAtuais.at(i));
    _historico->disporAgora();
}

MensagemViva* ChatPage::_construirLinhaViva(int indice) {
    const chat_page::LinhaDoHistorico& l = _linhasAtuais.at(indice);
    const QString& id = l.mensagem.id;
    LinhaGuardada& g = _linhasPorId[id];
    g.linha = _novaLinha(id);
    g.assinatura.clear();
    auto* viva = new MensagemViva(id, g.linha);
    _atualizarLinha(viva, l);
    return viva;
}

QString ChatPage::_assinaturaDaSanfona(const chat_page::LinhaDoHistorico& l,
                                       const chat_page::PartesDaLinha& partes) const {
    if (!partes.sanfona && !partes.plano) return QString();
    const QString nomeDoProjeto = _conversa.atual() ? _conversa.atual()->projeto : QString();
    QString assinatura = chat_page::sanfonaDaLinha(l, QString(), nomeDoProjeto, _servicos.projetos);
    if (const std::optional<PlanoDoTurno> plano = chat_page::planoDaResposta(l))
        assinatura += u'|' + plano->codificar();
    return assinatura;
}

void ChatPage::_atualizarLinha(MensagemViva* viva, const chat_page::LinhaDoHistorico& l) {
    const QString layout = _servicos.store.layoutDaConversa();
    const chat_page::PartesDaLinha partes = chat_page::partesDaLinha(l);
    // A streaming row is new content at every build (below): its signature, which hashes the
    // whole text, is not needed to tell.
    QString assinatura = l.transmitindo ? QString() : l.assinatura(_servicos.store);
    // One's own message of a shared chat shows how far it got, which the room's read marks
    // change without touching the message.
    if (!assinatura.isEmpty() && l.mensagem.role == u"user"_s)
        if (const std::optional<QString> sala = _servicos.compartilhado.salaDe(l.mensagem.conversationId))
            assinatura += u"|tique:"_s +
                          QString::number(int(ChatCompartilhado::tiqueDe(
                              l.mensagem, _servicos.compartilhado.estadoDeSala(*sala), _sessao.idDaConta())));
    // The unread divider of a shared chat stands above the first message the person had not read.
    std::optional<qint64> naoLidas;
    if (const auto marcador = _servicos.compartilhado.marcadorDeNaoLidas(l.mensagem.conversationId);
        marcador && marcador->mensagemId == l.mensagem.id)
        naoLidas = marcador->naoLidas;
    const QString sanfona = _assinaturaDaSanfona(l, partes);
    QString versao = assinatura + u'\x1f' + QString::number(naoLidas.value_or(0)) + u'\x1f' +
                     QString::number(int(partes.divisor)) + u':' +
                     (partes.separador ? QString::number(*partes.separador) : QString()) + u':' + layout +
                     u'\x1f' + QString::number(qHash(sanfona)) + u':' + QString::number(_geracaoDasLinhas);
    // A streaming row is new content at every build.
    if (l.transmitindo) versao += u'#' + QString::number(++_versaoTransmitida);
    const QString id = l.mensagem.id;
    QPointer<ChatPage> eu = this;
    viva->construir(versao, [eu, id, l, partes, layout, assinatura, sanfona, naoLidas] {
        if (!eu) return;
        LinhaGuardada& g = eu->_linhasPorId[id];
        LinhaDoHistoricoView* linha = g.linha;
        if (!linha) return;
        linha->definirDivisor(partes.divisor);
        linha->definirSeparador(partes.separador);
        linha->definirNaoLidas(naoLidas);
        linha->definirLayout(layout);
        // The message is built again only while it streams or when its signature
        // changed: a streaming answer rebuilds only itself, in place, so its body keeps
        // the stretches it already drew.
        if (l.transmitindo || g.assinatura.isEmpty() || g.assinatura != assinatura) {
            chat_page::construirLinha(l, eu->_servicos, linha->vista());
            ++eu->_linhasConstruidas;
            g.assinatura = l.transmitindo ? QString() : assinatura;
        }
        eu->_definirSanfona(linha, l, sanfona);
    });
}

bool ChatPage::_podeEnviar() {
    // The guide's exercises are never sent.
    if (!_flutuante && _servicos.aprender.progresso().ativo && !_rascunhoDoGuia.temRascunho()) {
        _aviso(idioma::t(u"Pause o guia para enviar uma mensagem. Você pode retomá-lo em Aprender."_s));
        return false;
    }
    if (_rascunhoDoGuia.temRascunho()) {
        _aviso(idioma::t(
            u"Este é um rascunho do guia. Apague o exemplo antes de enviar uma mensagem de verdade."_s));
        return false;
    }
    return true;
}

QCoro::Task<> ChatPage::send(bool enfileirar) {
    return _estado->enviar(enfileirar);
}
