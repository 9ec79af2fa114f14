/*
 * Lets a person choose which event notices of one MCP server reach them, when push stays silent,
 * and who else in their teams receives them. A card shows a one-line summary and opens a modal
 * frame, or a bottom sheet on a narrow window, that holds the full panel. Both read their data
 * through one loading routine and reach the network, the account and the tool registry through a
 * struct of replaceable functions. Each change in the panel is sent at once, one at a time,
 * followed by a reload and a redraw from the loaded data. Work that outlives a suspension checks a
 * shared alive flag before it touches its widget, and loads also compare a counter so that an
 * older answer is dropped.
 */
#include "ui/mcp/mcp_eventos_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/mcp/mcp_eventos_api.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

using namespace Qt::StringLiterals;

// ---- services -----------------------------------------------------------------------------

ServicosDeEventosMcp ServicosDeEventosMcp::doSistema(Mcp* registro, const EquipeEstado* equipes) {
    // Fills the struct with the real services. Callers test several of the members before use, so
    // a member left empty switches its feature off instead of failing: without a registry, for
    // example, ferramentas stays unset and compativel() then answers true.
    ServicosDeEventosMcp s;
    s.tipos = [registro](ServidorMcp x) { return McpEventosApi::tipos(registro, std::move(x)); };
    s.assinaturas = [] { return McpEventosApi::listarAssinaturas(); };
    s.preferencias = [](QString slug) { return McpEventosApi::preferencias(std::move(slug)); };
    s.salvarPreferencias = [](QString slug, PreferenciasDeEventos p) {
        return McpEventosApi::salvarPreferencias(std::move(slug), std::move(p));
    };
    s.ligar = [registro](ServidorMcp x, QStringList tipos) {
        return McpEventosApi::ligarNotificacoes(registro, std::move(x), std::move(tipos));
    };
    s.desligar = [registro](ServidorMcp x, AssinaturaDeEventos a) {
        return McpEventosApi::desligarNotificacoes(registro, std::move(x), std::move(a));
    };
    // Each of the account's teams as its own record, in the list's order; the requests run side
    // by side (a load waits for the slowest team, not for their sum).
    s.equipes = [equipes]() -> QCoro::Task<QList<Json>> {
        QList<Json> registros;
        // Without a team state there is nobody to list, which is a valid empty answer and not a
        // failure.
        if (!equipes) co_return registros;
        // A copy: the list may be reloaded while the requests run.
        const QList<ResumoEquipe> lista = equipes->equipes();
        // A QCoro task starts running when it is created, so filling this vector already sends all
        // the requests; the loop further down collects the answers in the order of the list.
        std::vector<QCoro::Task<Json>> pedidos;
        for (const ResumoEquipe& e : lista) {
            // An empty id would leave the path as a bare slash, which names no team.
            if (e.id.isEmpty()) continue;
            // The id becomes one path segment, so its reserved characters are encoded: "a/b" gives
            // "/a%2Fb" and not two segments.
            const QString caminho = u"/"_s + QString::fromLatin1(QUrl::toPercentEncoding(e.id));
            pedidos.push_back(EquipeApi::pedir("GET", caminho));
        }
        // Every request is awaited, also after one failed, so none outlives the load; the first
        // failure is the load's.
        std::exception_ptr falha;
        for (QCoro::Task<Json>& pedido : pedidos) {
            try {
                Json registro = co_await std::move(pedido);
                // Once one request has failed the records are of no more use, because the whole
                // load will throw; the later answers are awaited and dropped.
                if (!falha) registros << std::move(registro);
            } catch (...) {
                if (!falha) falha = std::current_exception();
            }
        }
        // Thrown after the loop, when no request is pending any more. The records gathered so far
        // go with it, so the caller gets the complete list or an error.
        if (falha) std::rethrow_exception(falha);
        co_return registros;
    };
    s.idDaConta = [] { return ContextoDaContaApi().capturar().idDaConta; };
    s.listarRelatorios = [] { return McpEventosApi::listarRelatorios(); };
    s.criarRelatorio = [](AgendaDeRelatorio a, QString fuso, QString url, QString nome, QString pedido,
                          QString slug) {
        return McpEventosApi::criarRelatorio(std::move(a), std::move(fuso), std::move(url), std::move(nome),
                                             std::move(pedido), std::move(slug));
    };
    s.editarRelatorio = [](QString id, AgendaDeRelatorio a, QString fuso, QString nome, QString pedido) {
        return McpEventosApi::editarRelatorio(std::move(id), std::move(a), std::move(fuso), std::move(nome),
                                              std::move(pedido));
    };
    s.pausarRelatorio = [](QString id) { return McpEventosApi::pausarRelatorio(std::move(id)); };
    s.retomarRelatorio = [](QString id) { return McpEventosApi::retomarRelatorio(std::move(id)); };
    s.removerRelatorio = [](QString id) { return McpEventosApi::removerRelatorio(std::move(id)); };
    s.fuso = [] { return mcp_eventos_fuso::fusoDoAparelhoMcp(); };
    // This and atual work as a pair: a piece of work takes a capture before its first request and
    // later asks whether that capture still matches the account in use.
    s.capturar = [] { return ContextoDaContaApi().capturar(); };
    s.atual = [](const ContextoDaContaApi::Captura& c) { return ContextoDaContaApi().atual(c); };
    // With no sync account an empty connection is returned; disconnecting that one later does
    // nothing, so the receiver needs no special case.
    s.aoMudarConta = [](std::function<void()> f) -> QMetaObject::Connection {
        if (app_state::ContaDeSync* conta = app_state::contaDeSync())
            return conta->aoMudarConta(std::move(f));
        return {};
    };
    // Set when there is a registry, since these two lambdas dereference it without a test of their
    // own.
    if (registro) {
        s.servidores = [registro] { return registro->servidores(); };
        s.ferramentas = [registro](const ServidorMcp& x) { return registro->nomesDasFerramentasDe(x); };
    }
    s.aoMudarMcp = avisos_do_mcp::doSistema();
    // The hour picker is a service as well: descanso() asks through it twice, and does nothing at
    // all when it is unset.
    s.escolherHora = &mcp_eventos_painel::escolherHoraNoDialogo;
    return s;
}

// ---- one change at a time ------------------------------------------------------------------

namespace mcp_eventos_painel {

namespace {

// Runs one change to its end: the action, then the reload, then the release of the busy flag.
// Everything is taken by value because the caller has returned by the time the task resumes, and
// references would dangle. The pointers inside tela lead into the owning widget and may be
// followed only while vivo holds true.
QCoro::Task<> mudancaTarefa(TelaDeMudancas tela, std::shared_ptr<bool> vivo, ServicosDeEventosMcp s,
                            std::function<QCoro::Task<>()> acao) {
    // Taken before the action starts, so that a switch of account during the request can be
    // noticed afterwards.
    const auto captura = s.capturar ? s.capturar() : ContextoDaContaApi::Captura{};
    bool falhou = false;
    try {
        // The action is a lambda coroutine whose captures live in the closure, not in its own
        // frame. Keeping acao as a parameter of this task keeps those captures alive until the
        // await is over.
        co_await acao();
        // A change that ended under another account is treated as a failure, so neither
        // aoConseguir nor the reload runs for it.
        if (s.atual && !s.atual(captura)) ContextoDaContaApi::falharContaMudou();
    } catch (...) {
        falhou = true;
    }
    // Must come before any use of tela: after the widget is destroyed, erro and ocupado point at
    // freed members.
    if (!*vivo) co_return;
    if (!falhou) {
        if (tela.aoConseguir) tela.aoConseguir();
        // The busy flag is still set during the reload, so the controls stay disabled until the
        // fresh data is in. Releasing it earlier would let a second change start from the old
        // preferences.
        if (tela.recarregar) co_await tela.recarregar();
        // The reload suspended too, and the widget may have been closed meanwhile, so the flag is
        // read a second time.
        if (!*vivo) co_return;
    } else if (!s.atual || s.atual(captura)) {
        *tela.erro = idioma::t(u"Não foi possível salvar. Tente novamente."_s);
    }
    *tela.ocupado = false;
    // Reached after success and failure alike. On failure this redraw also puts switches that the
    // user has already flipped back to the last loaded state.
    if (tela.redesenhar) tela.redesenhar();
}

} // namespace

// Entry point for a change. It drops the request when another one is running, with no queue, then
// marks the screen busy, clears the old error and starts the task detached. The flag is set before
// the task starts, so a second click in the same event loop cannot slip in.
void fazerMudanca(TelaDeMudancas tela, std::shared_ptr<bool> vivo, ServicosDeEventosMcp servicos,
                  std::function<QCoro::Task<>()> acao, const QString& prefixo) {
    if (*tela.ocupado) return;
    *tela.ocupado = true;
    tela.erro->reset();
    // Redrawn before the request goes out, so the progress bar and the disabled controls appear at
    // once.
    if (tela.redesenhar) tela.redesenhar();
    assincrono::soltar(mudancaTarefa(std::move(tela), std::move(vivo), std::move(servicos), std::move(acao)),
                       prefixo);
}

} // namespace mcp_eventos_painel

// ---- loading and texts ----------------------------------------------------------------------

namespace mcp_eventos_painel {

// Gathers everything the card and the panel show, one request after another. It returns a complete
// set or throws; a partial result is not handed out. The parameters are values because the task
// outlives the call.
QCoro::Task<DadosEventosMcp> carregarEventosDoMcp(ServicosDeEventosMcp s, ServidorMcp servidor,
                                                  ContextoDaContaApi::Captura captura) {
    // Called after each awaited answer. If the account changed in between, the load throws here
    // instead of mixing one account's subscriptions with another's preferences or teams.
    const auto conferir = [&s, &captura] {
        if (s.atual && !s.atual(captura)) ContextoDaContaApi::falharContaMudou();
    };
    DadosEventosMcp d;
    d.tipos = co_await s.tipos(servidor);
    conferir();
    // The service lists subscriptions for more than this server, so they are narrowed down by its
    // slug.
    for (const AssinaturaDeEventos& a : co_await s.assinaturas())
        if (a.conexaoSlug == servidor.slug()) d.assinaturas << a;
    conferir();
    d.preferencias = co_await s.preferencias(servidor.slug());
    conferir();
    const QString eu = s.idDaConta ? s.idDaConta() : QString();
    QList<Json> equipes;
    if (s.equipes) equipes = co_await s.equipes();
    // The team records are turned into people only after this check, since eu was read for the
    // captured account.
    conferir();
    // Someone in several teams keeps the place of the first and the name of the last.
    QHash<QString, qsizetype> posicao;
    // The records are raw JSON, so every level is checked for its type. A malformed team or member
    // is skipped and the rest of the list still loads.
    for (const Json& equipe : equipes) {
        if (!equipe.is_object()) continue;
        const auto membros = equipe.find("membros");
        if (membros == equipe.end() || !membros->is_array()) continue;
        for (const Json& m : *membros) {
            if (!m.is_object()) continue;
            const auto id = m.find("user_id");
            if (id == m.end() || !id->is_string()) continue;
            const QString pessoa = json::qs(*id);
            // The own account is left out because it is not a choice here: the summary counts it
            // as "você" regardless.
            if (pessoa.isEmpty() || pessoa == eu) continue;
            QString nome;
            if (const auto n = m.find("nome"); n != m.end() && n->is_string()) nome = json::qs(*n);
            // Without a usable name the id stands in, so the row can still be told apart and
            // switched.
            if (nome.isEmpty()) nome = pessoa;
            // With id 7 listed as "Ana" in the first team and "Ana Lima" in the third, the person
            // stays at index 0 and ends up as "Ana Lima". One person thus has one row however many
            // teams they share.
            if (const auto achada = posicao.constFind(pessoa); achada != posicao.cend()) {
                d.pessoas[*achada].second = nome;
                continue;
            }
            // The position is noted before the append, when the current size is still the index
            // the new entry will get.
            posicao.insert(pessoa, d.pessoas.size());
            d.pessoas.append({pessoa, nome});
        }
    }
    co_return d;
}

// Builds the one-line state for the card. Three active types and the recipients Ana, Bia, Caio and
// Davi give "Ativo · 3 tipos · você + Ana, Bia +2"; with no recipients the last part is "só você".
QString resumoEventosMcp(const DadosEventosMcp& d) {
    if (!d.ligado()) return idioma::t(u"Desligado"_s);
    const qsizetype n = d.tiposAtivos().size();
    const QString tipos =
        n == 1 ? idioma::t(u"1 tipo"_s) : idioma::t(u"{n} tipos"_s).replace(u"{n}"_s, QString::number(n));
    const QStringList nomes = d.nomesDestinatarios();
    QString quem;
    if (nomes.isEmpty()) {
        quem = idioma::t(u"só você"_s);
    } else {
        // Up to two names are written out; from the third on, the rest becomes a number, which
        // keeps the line short in a large team.
        quem = idioma::t(u"você"_s) + u" + "_s;
        if (nomes.size() <= 2)
            quem += nomes.join(u", "_s);
        else
            quem += nomes.mid(0, 2).join(u", "_s) + u" +"_s + QString::number(nomes.size() - 2);
    }
    return idioma::t(u"Ativo"_s) + u" · "_s + tipos + u" · "_s + quem;
}

// An instant in the past counts as no silence, so an expired value may stay in the preferences
// without being cleared. The comparison is strict: at the very instant the silence is already
// over.
bool silenciadoAgora(const PreferenciasDeEventos& p, const QDateTime& agora) {
    return p.silenciadoAte && *p.silenciadoAte > agora;
}

// The instant is shown in local time. An end later today needs just the hour, as in "Silenciado
// até 15:30"; any other day puts day and month before it, which is what the midnight from
// inicioDeAmanha() gets.
QString textoSilenciadoAte(const QDateTime& instante, const QDateTime& agora) {
    const QDateTime local = instante.toLocalTime();
    const QString hora = local.toString(u"HH:mm"_s);
    const QString inicio = idioma::t(u"Silenciado até"_s) + u" "_s;
    if (local.date() == agora.toLocalTime().date()) return inicio + hora;
    return inicio + local.toString(u"dd/MM"_s) + u" "_s + hora;
}

// Blocks in a nested event loop until the user decides. Other events run meanwhile, so a caller
// has to check afterwards that its own object still exists, as descanso() does.
std::optional<QTime> escolherHoraNoDialogo(QWidget* pai, const QString& titulo, QTime inicial) {
    QDialog d(pai);
    d.setObjectName(u"mcp-eventos-hora"_s);
    d.setWindowTitle(titulo);
    auto* coluna = new QVBoxLayout(&d);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->addWidget(componentes::rotulo(titulo, "tituloDeLista"));
    auto* campo = new QTimeEdit(inicial);
    campo->setDisplayFormat(u"HH:mm"_s);
    coluna->addWidget(campo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    auto* ok = componentes::botao(idioma::t(u"OK"_s), "preenchido");
    botoes->addWidget(cancelar);
    botoes->addWidget(ok);
    coluna->addLayout(botoes);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    // Cancel, Escape and closing the window all end as not accepted and give no value, which
    // callers read as "change nothing". The time is read while the dialog on the stack still owns
    // the field.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return campo->time();
}

// Maps the first part of an event id to the heading of its group. The prefix must come in lower
// case, since the table is compared exactly. "crm" taken from "crm.lead" is not in the table and
// becomes "Crm", while an id "ping" without a separator goes to "Outros".
QString rotuloDoPrefixo(const QString& prefixo, bool comSeparador) {
    // Built once and shared by later calls. It holds the labels untranslated and each call
    // translates the one it returns, so the table does not freeze the language of the first call.
    static const QList<std::pair<QStringList, const char16_t*>> tabela = {
        {{u"pedido"_s, u"pedidos"_s, u"order"_s, u"orders"_s, u"venda"_s, u"vendas"_s}, u"Pedidos e vendas"},
        {{u"pagamento"_s, u"pagamentos"_s, u"payment"_s, u"payments"_s, u"cobranca"_s, u"fatura"_s,
          u"faturas"_s},
         u"Pagamentos"},
        {{u"estoque"_s, u"stock"_s, u"inventario"_s, u"inventory"_s}, u"Estoque"},
        {{u"resumo"_s, u"teste"_s, u"test"_s, u"summary"_s, u"relatorio"_s}, u"Resumo e teste"},
        {{u"conta"_s, u"contas"_s}, u"Contas"},
    };
    for (const auto& [prefixos, rotulo] : tabela)
        if (prefixos.contains(prefixo)) return idioma::t(QString::fromUtf16(rotulo));
    // A prefix of the server's own names its group as it is written (not translated).
    if (comSeparador && !prefixo.isEmpty()) return prefixo.left(1).toUpper() + prefixo.mid(1);
    return idioma::t(u"Outros"_s);
}

// Sorts the types into headed groups for the panel. The result has at least one group, also for an
// empty list, and _tipos() relies on that when it asks whether there is exactly one.
QList<GrupoDeTiposMcp> agruparTiposDeEventoMcp(const QList<TipoDeEventoMcp>& tipos) {
    QList<GrupoDeTiposMcp> grupos;
    for (const TipoDeEventoMcp& tipo : tipos) {
        qsizetype corte = -1;
        // Stops at the first separator: in "order.item_added" the cut is at 5, so the prefix is
        // "order" and the underscore later on has no effect.
        for (qsizetype i = 0; i < tipo.id.size() && corte < 0; ++i)
            if (tipo.id[i] == u'.' || tipo.id[i] == u'_' || tipo.id[i] == u':') corte = i;
        const QString prefixo = (corte < 0 ? tipo.id : tipo.id.left(corte)).toLower();
        const QString rotulo = rotuloDoPrefixo(prefixo, corte >= 0);
        // Groups are matched by label and not by prefix, so "pedido.novo" and "order.created" meet
        // under "Pedidos e vendas". They appear in the order in which their first type came.
        auto g = std::find_if(grupos.begin(), grupos.end(),
                              [&](const GrupoDeTiposMcp& x) { return x.chave == rotulo; });
        if (g == grupos.end())
            grupos.append({rotulo, rotulo, {tipo}});
        else
            g->tipos.append(tipo);
    }
    if (tipos.size() <= 6 || grupos.size() < 2) return {GrupoDeTiposMcp{u"todos"_s, std::nullopt, tipos}};
    return grupos;
}

// Letters for the avatar circle: "Maria da Silva" gives "MS", "ana" gives "A", and a blank name
// gives "?". Words in between are ignored.
QString iniciais(const QString& nome) {
    const QStringList palavras = nome.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (palavras.isEmpty()) return u"?"_s;
    // The first grapheme of a word, a pair of surrogates or a base with its marks kept whole.
    const auto primeiro = [](const QString& palavra) {
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, palavra);
        const qsizetype fim = f.toNextBoundary();
        // The fallback of 1 covers a finder that reports no boundary, so a word still yields
        // something.
        return palavra.left(fim > 0 ? fim : 1);
    };
    QString r = primeiro(palavras.first());
    if (palavras.size() > 1) r += primeiro(palavras.last());
    return r.toUpper();
}

// The next local midnight, not 24 hours from now: at 23:50 it is ten minutes away. Passing the
// zone of the local time keeps day and midnight in the same zone.
QDateTime inicioDeAmanha(const QDateTime& agora) {
    const QDateTime local = agora.toLocalTime();
    return QDateTime(local.date().addDays(1), QTime(0, 0), local.timeZone());
}

// The limit itself belongs to the dialog: 599 opens as a sheet, 600 as a centred window.
bool abreEmFolha(int larguraDaTela) {
    return larguraDaTela < 600;
}

// Opens the panel modally and returns when it is closed, so a caller may reload straight after
// this call.
void abrirEventosDoMcp(QWidget* pai, const ServidorMcp& servidor, const ServicosDeEventosMcp& servicos) {
    // Owned by the window, not by the card that opens it: the page may rebuild its list (and
    // the card) while the panel is open.
    QWidget* janela = pai ? pai->window() : nullptr;
    // Without a parent window there is nothing to measure, so a fixed area stands in for the size
    // calculations.
    const QRect area = janela ? janela->geometry() : QRect(0, 0, 900, 700);
    const bool folha = abreEmFolha(area.width());
    auto* moldura = new MolduraEventos(servidor, servicos, folha, janela);
    // The frame is created on the heap and deletes itself on closing, so no code here has to free
    // it.
    moldura->setAttribute(Qt::WA_DeleteOnClose);
    if (folha) {
        // A sheet: the window's width, at its bottom, as high as its content up to 90 %.
        const int altura = qMin(int(area.height() * 0.9), qMax(moldura->sizeHint().height(), 320));
        // QRect::bottom() is y + height - 1, hence the + 1. In a window at y 0 with height 700, a
        // sheet of 630 starts at 699 - 630 + 1 = 70 and ends on the last row.
        moldura->setGeometry(area.x(), area.bottom() - altura + 1, area.width(), altura);
    } else {
        // Keeps 24 pixels free at either side: a window 660 wide gives 612, and from 688 on the
        // width stays at 640.
        const int largura = qMin(640, area.width() - 48);
        // The share of the window wins over the minimum: at a height of 400 the result is 352 even
        // though 420 is asked for, so the dialog does not grow taller than the window that owns
        // it.
        const int altura = qMin(int(area.height() * 0.88), qMax(moldura->sizeHint().height(), 420));
        moldura->resize(largura, altura);
    }
    // The frame is gone once exec() has returned, so moldura must not be used below this line.
    moldura->exec();
}

} // namespace mcp_eventos_painel

namespace {

QLabel* secundario(const QString& texto) {
    QLabel* r = componentes::textoSimples(texto, tema::Papel::subtituloDeLista,
                                          tema::atual().cores().naSuperficieVariante);
    r->setWordWrap(true);
    return r;
}

// A block's heading: the bold title with its key, an optional support line and an optional
// action at the right, aligned with the bottom of the titles; 22 above, 10 below.
QWidget* secao(const QString& titulo, const QString& chave, const QString& apoio = {},
               QWidget* acao = nullptr) {
    auto* w = new QWidget;
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, 22, 0, 10);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista,
                                          tema::atual().cores().naSuperficie, true);
    t->setObjectName(chave);
    textos->addWidget(t);
    if (!apoio.isEmpty()) {
        QLabel* a = componentes::textoSimples(apoio, 12.0, tema::atual().cores().naSuperficieVariante);
        // The support line's name is derived from the key of its title, which makes it findable as
        // "mcp-eventos-tipos-apoio", for instance.
        a->setObjectName(chave + u"-apoio"_s);
        a->setWordWrap(true);
        textos->addWidget(a);
    }
    linha->addLayout(textos, 1);
    if (acao) linha->addWidget(acao, 0, Qt::AlignBottom);
    return w;
}

// Returns bare declarations without a selector. Callers wrap them in a rule for one object name,
// because a border set without a selector would be inherited by every child widget of the box.
QString estiloDeCaixa(const QColor& fundo, const QColor& borda) {
    // The arg() overload that takes several values at once accepts strings only, so the numeric
    // radius is filled in by a second call.
    return u"background: %1; border: 1px solid %2; border-radius: %3px;"_s
        .arg(tema::css(fundo), tema::css(borda))
        .arg(tema::raio::cartao);
}

} // namespace

// ---- the panel ------------------------------------------------------------------------------

PainelEventosDoMcp::PainelEventosDoMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos,
                                       std::function<void()> aoConcluir, QWidget* pai)
    : QWidget(pai), _servidor(std::move(servidor)), _s(std::move(servicos)),
      _aoConcluir(std::move(aoConcluir)) {
    setObjectName(u"mcp-eventos-corpo"_s);
    // Created even when the panel stays empty: _montarCorpo() fetches this layout by a cast when
    // it runs later.
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    // Both listeners also while the server offers no events: its tools may be listed later.
    _identidade = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    const auto escutarConta = [this] {
        if (!_s.aoMudarConta) return;
        // The listener holds a guarded pointer, so a notice that arrives after the panel is gone
        // finds null and does nothing.
        QPointer<PainelEventosDoMcp> eu = this;
        _escutaDaConta = _s.aoMudarConta([eu] {
            if (eu) eu->_contaMudou();
        });
    };
    // The registry's notices: a reload once the tools this server lists have changed (listed
    // after the panel opened, or gone); a reconnect that lists the same ones reloads nothing.
    if (_s.aoMudarMcp)
        _recargaPeloMcp = new RecargaPeloMcp(
            _s.aoMudarMcp,
            [this] { return _s.ferramentas ? _s.ferramentas(_servidor).join(u'\n') : QString(); },
            [this] { carregar(); }, this);
    // A server without event tools leaves the panel at size zero with no body and no requests. The
    // listeners stay connected, and a later load can still build the body from here.
    if (!compativel()) {
        // Nothing to show and nothing to ask.
        _carregando = false;
        setFixedSize(0, 0);
        escutarConta();
        return;
    }
    // The body must exist before _montar(), which returns at once while _lista is null.
    _montarCorpo();
    // After the reports section's own: the panel hears of a switch last.
    escutarConta();
    _montar();
    carregar();
}

// Builds the parts that live as long as the panel: the scroll area with its list, the reports
// section and the footer. _montar() later replaces just the contents of _lista. It runs once, from
// the constructor or from the first load that finds the server compatible.
void PainelEventosDoMcp::_montarCorpo() {
    auto* coluna = qobject_cast<QVBoxLayout*>(layout());
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"mcp-eventos-painel"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget;
    auto* colunaDoCorpo = new QVBoxLayout(corpo);
    colunaDoCorpo->setContentsMargins(20, 14, 20, 20);
    colunaDoCorpo->setSpacing(0);
    // Holds one widget at a time, _conteudo, which each redraw swaps for a new one.
    _lista = new QVBoxLayout;
    _lista->setSpacing(0);
    colunaDoCorpo->addLayout(_lista);
    // Stands beside _lista and not inside it, so that a redraw of the notification blocks does not
    // destroy the section and whatever it has in progress.
    _relatorios = new SecaoRelatoriosProgramados(_servidor, _s);
    colunaDoCorpo->addSpacing(22);
    colunaDoCorpo->addWidget(_relatorios);
    colunaDoCorpo->addStretch(1);
    rolagem->setWidget(corpo);
    coluna->addWidget(rolagem, 1);

    // The footer is added to the outer column, below the scroll area, so the save state and the
    // closing button stay in view while the body scrolls.
    auto* rodape = new QFrame;
    rodape->setObjectName(u"mcp-eventos-rodape"_s);
    rodape->setStyleSheet(u"QFrame#mcp-eventos-rodape { border-top: 1px solid %1; }"_s.arg(
        tema::css(tema::atual().cores().divisor)));
    auto* linha = new QHBoxLayout(rodape);
    linha->setContentsMargins(20, 10, 20, 12);
    _iconeDoRodape = new QLabel;
    _iconeDoRodape->setFixedSize(18, 18);
    linha->addWidget(_iconeDoRodape);
    _textoDoRodape = componentes::textoSimples({}, 12.5, tema::atual().cores().naSuperficieVariante);
    _textoDoRodape->setObjectName(u"mcp-eventos-salvo"_s);
    linha->addWidget(_textoDoRodape, 1);
    _concluir = componentes::botao(idioma::t(u"Concluir"_s), "preenchido");
    _concluir->setObjectName(u"mcp-eventos-concluir"_s);
    connect(_concluir, &QPushButton::clicked, this, [this] {
        if (_aoConcluir) _aoConcluir();
    });
    linha->addWidget(_concluir);
    coluna->addWidget(rodape);
}

// Tasks that are still suspended share the _vivo flag and return when they find it false; the
// panel does not wait for them. The account listener is cut here as well.
PainelEventosDoMcp::~PainelEventosDoMcp() {
    *_vivo = false;
    ++_geracao;
    QObject::disconnect(_escutaDaConta);
}

// Without a way to list the tools the server counts as compatible, so the panel is shown rather
// than hidden on missing knowledge.
bool PainelEventosDoMcp::compativel() const {
    return !_s.ferramentas || mcp_eventos::mcpCompativelComEventos(_s.ferramentas(_servidor));
}

QString PainelEventosDoMcp::textoDoRodape() const {
    return _textoDoRodape ? _textoDoRodape->text() : QString();
}

void PainelEventosDoMcp::carregar() {
    assincrono::soltar(_carregarTarefa(this, _vivo), u"[mcp-eventos] "_s);
}

// Static, with the panel passed as a plain pointer next to the flag, so that after a suspension
// the flag can be read without touching the panel.
QCoro::Task<> PainelEventosDoMcp::_carregarTarefa(PainelEventosDoMcp* eu, std::shared_ptr<bool> vivo) {
    // Each load takes a new number. If load 4 is still waiting when load 5 starts, 4 finds the
    // counter at 5 on its return and drops its answer, so the latest request decides what is
    // shown.
    const int g = ++eu->_geracao;
    const auto captura = eu->_s.capturar ? eu->_s.capturar() : ContextoDaContaApi::Captura{};
    // A notice that came while this load starts is answered by it.
    if (eu->_recargaPeloMcp) eu->_recargaPeloMcp->marcarCarregado();
    // The counter has already moved on, so an older load that is still waiting is dropped too,
    // although this one asks for nothing.
    if (!eu->compativel()) {
        eu->_carregando = false;
        co_return;
    }
    if (!eu->_lista) {
        // The server's event tools were listed after the panel opened: it is drawn now.
        eu->setMinimumSize(0, 0);
        // Lifts the fixed size of zero set by the constructor; without this the newly built body
        // would remain invisible.
        eu->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        eu->_montarCorpo();
    }
    ++eu->_cargas;
    eu->_carregando = true;
    // The error field is shared by loads and saves, so a retry also removes the message of a
    // failed change.
    eu->_erro.reset();
    eu->_montar();
    // Copies taken before the first suspension, so the request does not read members of a panel
    // that may be gone by then.
    const ServicosDeEventosMcp s = eu->_s;
    const ServidorMcp servidor = eu->_servidor;
    std::optional<DadosEventosMcp> dados;
    // Any failure leaves dados empty; which kind it was makes no difference to the message.
    try {
        dados = co_await mcp_eventos_painel::carregarEventosDoMcp(s, servidor, captura);
    } catch (...) {
    }
    // The order matters: the flag is tested first because reading _geracao through a destroyed
    // panel would be invalid.
    if (!*vivo || g != eu->_geracao) co_return;
    // After a failure the previous data stays and is drawn below the error box, so a broken reload
    // does not empty the panel.
    if (dados)
        eu->_dados = std::move(*dados);
    else
        eu->_erro = idioma::t(u"Não consegui carregar os eventos do MCP."_s);
    eu->_carregando = false;
    eu->_montar();
}

// Ties the generic change runner to this panel. tela carries raw pointers to the members _salvando
// and _erro, which is why _vivo travels along and is checked before they are used.
void PainelEventosDoMcp::_fazer(std::function<QCoro::Task<>()> acao) {
    PainelEventosDoMcp* eu = this;
    mcp_eventos_painel::TelaDeMudancas tela;
    tela.ocupado = &_salvando;
    tela.erro = &_erro;
    tela.redesenhar = [eu] { eu->_montar(); };
    tela.recarregar = [eu, vivo = _vivo] { return _carregarTarefa(eu, vivo); };
    // Set before the reload, but the footer keeps reading "Salvando…" until _salvando is released,
    // then turns to the saved text.
    tela.aoConseguir = [eu] { eu->_salvo = true; };
    mcp_eventos_painel::fazerMudanca(std::move(tela), _vivo, _s, std::move(acao), u"[mcp-eventos] "_s);
}

// The service takes the complete preferences, so the requested fields are laid over the last
// loaded ones and the whole set is sent. A field that m leaves unset keeps its value. Clearing
// wins over setting when both are given.
void PainelEventosDoMcp::_salvar(const Mudanca& m) {
    PreferenciasDeEventos p = _dados.prefs();
    if (m.desligados) p.tiposDesligados = *m.desligados;
    if (m.limparSilencio)
        p.silenciadoAte.reset();
    else if (m.silencio)
        p.silenciadoAte = m.silencio;
    if (m.limparDescanso) {
        p.descansoInicio.reset();
        // Both ends of the rest period are cleared or set together; a single end in m is ignored,
        // so half a period is not written by this method.
        p.descansoFim.reset();
    } else if (m.inicio && m.fim) {
        p.descansoInicio = m.inicio;
        p.descansoFim = m.fim;
    }
    if (m.destinatarios) p.destinatarios = *m.destinatarios;
    const ServicosDeEventosMcp s = _s;
    const QString slug = _servidor.slug();
    // The closure works on copies and does not capture the panel, because the request may finish
    // after the panel was closed.
    _fazer([s, slug, p]() -> QCoro::Task<> { co_await s.salvarPreferencias(slug, p); });
}

// Turns the notifications of this server on or off as a whole. The state shown afterwards comes
// from the reload and not from the switch.
void PainelEventosDoMcp::alternar(bool ligar) {
    if (_salvando) return;
    const ServidorMcp servidor = _servidor;
    const ServicosDeEventosMcp s = _s;
    if (ligar) {
        // The subscription covers every type, also those switched off. Which ones are wanted is
        // kept in the preferences, so marking a type later needs no new subscription.
        QStringList ids;
        for (const TipoDeEventoMcp& t : _dados.tipos)
            ids << t.id;
        // With every type switched off, they are all switched on first, so that the
        // subscription has something to deliver; a subscription that then fails gives the
        // types back as they were, so the panel never reads "on" for types nothing sends.
        std::optional<PreferenciasDeEventos> antes;
        // Filled in when there are types and all of them are off. Its presence selects the longer
        // path below and it holds what to go back to.
        if (_dados.tiposAtivos().isEmpty() && !ids.isEmpty()) antes = _dados.prefs();
        _fazer([s, servidor, ids, antes]() -> QCoro::Task<> {
            if (!antes) {
                co_await s.ligar(servidor, ids);
                co_return;
            }
            // Works from the full old set, so silence, rest period and recipients go out unchanged
            // and only the list of types switched off is emptied.
            PreferenciasDeEventos todos = *antes;
            todos.tiposDesligados.clear();
            co_await s.salvarPreferencias(servidor.slug(), todos);
            // C++ does not allow co_await inside a catch block. The exception is kept here and the
            // step that restores the old preferences runs after the handler.
            std::exception_ptr falha;
            try {
                co_await s.ligar(servidor, ids);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!falha) co_return;
            // An error while restoring is swallowed on purpose, so that the failure reported is
            // the one of the subscription that caused it.
            try {
                co_await s.salvarPreferencias(servidor.slug(), *antes);
            } catch (...) {
            }
            std::rethrow_exception(falha);
        });
        return;
    }
    // Subscriptions in another state are left alone. The active ones are ended one by one, and a
    // failure stops the loop, so those after it keep running.
    QList<AssinaturaDeEventos> ativas;
    for (const AssinaturaDeEventos& a : _dados.assinaturas)
        if (a.estado == u"ativa") ativas << a;
    _fazer([s, servidor, ativas]() -> QCoro::Task<> {
        for (const AssinaturaDeEventos& a : ativas)
            co_await s.desligar(servidor, a);
    });
}

// The preferences list what is off, so marking a type removes its id. With "a" and "b" off,
// unmarking "b" and "c" gives a, b, c without a duplicate; marking them gives just "a". Ids that
// are not in tipos stay as they are.
void PainelEventosDoMcp::marcarTipos(const QList<TipoDeEventoMcp>& tipos, bool ligar) {
    if (_salvando) return;
    QStringList desligados = _dados.prefs().tiposDesligados;
    for (const TipoDeEventoMcp& t : tipos) {
        if (ligar)
            desligados.removeAll(t.id);
        else if (!desligados.contains(t.id))
            desligados << t.id;
    }
    Mudanca m;
    m.desligados = desligados;
    _salvar(m);
}

// The duration becomes a fixed instant now. Choosing again while muted replaces that instant and
// does not add to it: one hour chosen at 10:00 and again at 10:30 ends at 11:30.
void PainelEventosDoMcp::silenciar(qint64 segundos) {
    if (_salvando) return;
    Mudanca m;
    m.silencio = relogio::agora().addSecs(segundos);
    _salvar(m);
}

void PainelEventosDoMcp::silenciarAteAmanha() {
    if (_salvando) return;
    Mudanca m;
    m.silencio = mcp_eventos_painel::inicioDeAmanha(relogio::agora());
    _salvar(m);
}

void PainelEventosDoMcp::reativar() {
    if (_salvando) return;
    Mudanca m;
    m.limparSilencio = true;
    _salvar(m);
}

void PainelEventosDoMcp::limparDescanso() {
    if (_salvando) return;
    Mudanca m;
    m.limparDescanso = true;
    _salvar(m);
}

// Works on a copy of the list of pairs. A person switched off stays in it with false instead of
// being removed, and an unknown id is appended, so the order of the others does not change.
void PainelEventosDoMcp::marcarDestinatario(const QString& id, bool recebe) {
    if (_salvando) return;
    QList<std::pair<QString, bool>> mapa = _dados.prefs().destinatarios;
    bool achou = false;
    for (auto& [quem, sim] : mapa)
        if (quem == id) {
            sim = recebe;
            achou = true;
        }
    if (!achou) mapa.append({id, recebe});
    Mudanca m;
    m.destinatarios = mapa;
    _salvar(m);
}

// Asks for the start and then the end of the rest period and saves both together. Cancelling
// either question leaves the old period in place.
void PainelEventosDoMcp::descanso() {
    if (_salvando || !_s.escolherHora) return;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    // The flag is tested first, so this stays valid to call after the panel is destroyed: the
    // members behind it are not reached then.
    const auto ainda = [this, captura, vivo = _vivo] { return *vivo && (!_s.atual || _s.atual(captura)); };
    const PreferenciasDeEventos p = _dados.prefs();
    // Times are kept as minutes since midnight. With nothing set, the questions open at 22 * 60 =
    // 1320, shown as 22:00, and 7 * 60 = 420, shown as 07:00.
    const int ini = p.descansoInicio.value_or(22 * 60), fim = p.descansoFim.value_or(7 * 60);
    const auto vivo = _vivo;
    // A local copy, because _s goes away with the panel while the picker may still be running its
    // event loop.
    const auto escolher = _s.escolherHora;
    const std::optional<QTime> inicio =
        escolher(this, idioma::t(u"Início do descanso"_s), QTime(ini / 60, ini % 60));
    // The picker let other events run, so the panel may be closed or the account switched by now.
    // Going on would open the second question on a dead parent or save into another account.
    if (!inicio || !*vivo || !ainda()) return;
    const std::optional<QTime> termino =
        escolher(this, idioma::t(u"Fim do descanso"_s), QTime(fim / 60, fim % 60));
    if (!termino || !*vivo || !ainda()) return;
    Mudanca m;
    // 22:30 becomes 1350. The end is not compared with the start, so a period across midnight,
    // such as 1350 to 420, is stored as chosen.
    m.inicio = inicio->hour() * 60 + inicio->minute();
    m.fim = termino->hour() * 60 + termino->minute();
    _salvar(m);
}

// A notice does not have to mean another account: if the identity noted earlier is still the
// current one, a redraw is enough and no request is sent.
void PainelEventosDoMcp::_contaMudou() {
    if (_s.atual && !_s.atual(_identidade)) {
        _identidade = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
        // Emptied before the new load starts, so the previous account's types and people are not
        // on screen while it waits. The same goes for the "saved" text of the footer.
        _dados = DadosEventosMcp{};
        _salvo = false;
        carregar();
        return;
    }
    _montar();
}

// Rebuilds all blocks from _dados, _carregando, _salvando and _erro. The controls keep no state of
// their own, so any code that changes one of these fields has to call this to make it visible.
void PainelEventosDoMcp::_montar() {
    if (!_lista) return;
    // A press on a control that this rebuild would take away finishes first.
    if (_conteudo && componentes::adiarAteSoltar(_conteudo, this, [this] { _montar(); })) return;
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget;
    auto* coluna = new QVBoxLayout(_conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    const tema::Tema& t = tema::atual();

    auto* faixa = new QWidget;
    // The strip keeps its 3 pixels when there is no bar in it, so the content does not jump when
    // loading starts or ends.
    faixa->setFixedHeight(3);
    auto* linhaDaFaixa = new QHBoxLayout(faixa);
    linhaDaFaixa->setContentsMargins(0, 0, 0, 0);
    if (_carregando || _salvando) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"mcp-eventos-progresso"_s);
        // Equal limits make Qt show a moving bar without a percentage, since the duration is
        // unknown.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(3);
        linhaDaFaixa->addWidget(barra);
    }
    coluna->addWidget(faixa);

    if (_erro) {
        auto* caixa = new QFrame;
        caixa->setObjectName(u"mcp-eventos-erro"_s);
        caixa->setStyleSheet(u"QFrame#mcp-eventos-erro { %1 }"_s.arg(
            estiloDeCaixa(t.cores().containerErro, t.cores().containerErro)));
        auto* linha = new QHBoxLayout(caixa);
        linha->setContentsMargins(12, 10, 12, 10);
        QLabel* texto = componentes::textoSimples(*_erro, tema::Papel::corpo, t.cores().naContainerErro);
        texto->setObjectName(u"mcp-eventos-erro-texto"_s);
        texto->setWordWrap(true);
        linha->addWidget(texto, 1);
        auto* recarregar = componentes::botao(idioma::t(u"Tentar novamente"_s));
        recarregar->setObjectName(u"mcp-eventos-recarregar"_s);
        // A load started during a save would race with the reload that the save does itself.
        recarregar->setEnabled(!_salvando);
        connect(recarregar, &QPushButton::clicked, this, [this] { carregar(); });
        linha->addWidget(recarregar, 0, Qt::AlignVCenter);
        coluna->addSpacing(10);
        coluna->addWidget(caixa);
    }

    coluna->addWidget(secao(idioma::t(u"Notificações"_s), u"mcp-eventos-notificacoes"_s));
    coluna->addWidget(_cartaoGeral());
    coluna->addWidget(_tipos());
    coluna->addWidget(_silencio());
    // People holds others than the own account, so someone without a team, or alone in it, does
    // not see this block.
    if (!_dados.pessoas.isEmpty()) coluna->addWidget(_equipe());
    _lista->addWidget(_conteudo);
    _pintarRodape();
}

QWidget* PainelEventosDoMcp::_cartaoGeral() {
    const tema::Tema& t = tema::atual();
    const bool ligado = _dados.ligado();
    auto* cartao = new QFrame;
    cartao->setObjectName(u"mcp-eventos-geral"_s);
    cartao->setStyleSheet(u"QFrame#mcp-eventos-geral { %1 }"_s.arg(estiloDeCaixa(
        ligado ? componentes::comAlfa(t.cores().containerPrimario, 0.45) : t.cores().containerMaisAlto,
        ligado ? componentes::comAlfa(t.cores().containerPrimario, 0.45) : t.cores().containerMaisAlto)));
    auto* linha = new QHBoxLayout(cartao);
    linha->setContentsMargins(14, 12, 14, 12);
    linha->setSpacing(12);
    linha->addWidget(componentes::iconeFixo(ligado ? u"sinoAtivo"_s : u"sinoRiscado"_s,
                                            ligado ? t.cores().primaria : t.cores().naSuperficieVariante, 22),
                     0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* titulo = componentes::textoSimples(ligado ? idioma::t(u"Notificações ligadas"_s)
                                                      : idioma::t(u"Notificações desligadas"_s),
                                               tema::Papel::tituloDeLista, t.cores().naSuperficie, true);
    titulo->setObjectName(u"mcp-eventos-estado"_s);
    textos->addWidget(titulo);
    textos->addWidget(secundario(ligado
                                     ? idioma::t(u"Os avisos marcados chegam no chat e no celular."_s)
                                     : idioma::t(u"Ligue para escolher quais avisos você quer receber."_s)));
    linha->addLayout(textos, 1);
    auto* chave = new Interruptor;
    chave->setObjectName(u"mcp-eventos-ligado"_s);
    chave->setCheckable(true);
    chave->setChecked(ligado);
    // Turning on needs at least one type to subscribe to. Turning off stays possible without any,
    // so a subscription whose types have vanished can still be ended.
    chave->setEnabled(ocioso() && (ligado || !_dados.tipos.isEmpty()));
    // clicked is emitted for a user's action and not by setChecked(), so building the card does
    // not trigger a change.
    connect(chave, &QAbstractButton::clicked, this, [this](bool v) { alternar(v); });
    linha->addWidget(chave, 0, Qt::AlignVCenter);
    return cartao;
}

QWidget* PainelEventosDoMcp::_todosNenhum(const QList<TipoDeEventoMcp>& tipos, const QString& parte) {
    const QStringList desligados = _dados.prefs().tiposDesligados;
    bool todosMarcados = true, todosDesligados = true;
    for (const TipoDeEventoMcp& tipo : tipos) {
        const bool marcado = !desligados.contains(tipo.id);
        todosMarcados = todosMarcados && marcado;
        todosDesligados = todosDesligados && !marcado;
    }
    const bool pode = ocioso() && _dados.ligado();
    auto* w = new QWidget;
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(2);
    auto* todos = componentes::botao(idioma::t(u"Todos"_s));
    todos->setObjectName(u"mcp-eventos-todos-"_s + parte);
    todos->setEnabled(pode && !todosMarcados);
    // The types are captured by value, because a reload replaces the list from which they came.
    connect(todos, &QPushButton::clicked, this, [this, tipos] { marcarTipos(tipos, true); });
    auto* nenhum = componentes::botao(idioma::t(u"Nenhum"_s));
    nenhum->setObjectName(u"mcp-eventos-nenhum-"_s + parte);
    nenhum->setEnabled(pode && !todosDesligados);
    connect(nenhum, &QPushButton::clicked, this, [this, tipos] { marcarTipos(tipos, false); });
    linha->addWidget(todos);
    linha->addWidget(nenhum);
    return w;
}

QWidget* PainelEventosDoMcp::_tipos() {
    const tema::Tema& t = tema::atual();
    const bool ligado = _dados.ligado();
    auto* area = new QWidget;
    area->setObjectName(u"mcp-eventos-tipos-area"_s);
    auto* coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    const qsizetype n = _dados.tipos.size();
    // The text with the count is translated before the numbers are put in, so a translation may
    // place {m} and {n} in its own order.
    const QString apoio = n > 0 ? idioma::t(u"{m} de {n} marcados"_s)
                                      .replace(u"{m}"_s, QString::number(_dados.tiposAtivos().size()))
                                      .replace(u"{n}"_s, QString::number(n))
                                : idioma::t(u"Este MCP ainda não informou tipos de aviso."_s);
    const QList<GrupoDeTiposMcp> grupos = mcp_eventos_painel::agruparTiposDeEventoMcp(_dados.tipos);
    const bool umSo = grupos.size() == 1;
    // With one group the shortcuts sit in the heading of the block; with several, each group gets
    // its own pair further down. A single type needs neither, as its chip does the same.
    coluna->addWidget(secao(idioma::t(u"Tipos de aviso"_s), u"mcp-eventos-tipos"_s, apoio,
                            umSo && n > 1 ? _todosNenhum(_dados.tipos, u"todos"_s) : nullptr));
    const QStringList desligados = _dados.prefs().tiposDesligados;
    const auto chips = [&](const QList<TipoDeEventoMcp>& tipos) {
        auto* w = new QWidget;
        auto* fluxo = new LayoutDeFluxo(8, 8, Qt::AlignLeft, w);
        fluxo->setContentsMargins(0, 0, 0, 0);
        for (const TipoDeEventoMcp& tipo : tipos) {
            const bool marcado = !desligados.contains(tipo.id);
            auto* chip = new QPushButton(componentes::textoDeBotao(tipo.nome));
            chip->setObjectName(u"mcp-eventos-tipo-"_s + tipo.id);
            // The label goes through textoDeBotao(), so the name as the server sent it is kept in
            // a property beside it.
            chip->setProperty("nome", tipo.nome);
            chip->setCheckable(true);
            chip->setChecked(marcado);
            chip->setCursor(Qt::PointingHandCursor);
            if (marcado)
                chip->setIcon(recursos::iconeDaInterface(u"check"_s, t.cores().naContainerSecundario));
            chip->setToolTip(componentes::dicaLiteral(tipo.descricao.isEmpty() ? tipo.nome : tipo.descricao));
            chip->setEnabled(ocioso() && ligado);
            chip->setStyleSheet(u"QPushButton { padding: 5px 12px; border-radius: 8px; border: 1px solid %1;"
                                " background: transparent; color: %2; }"
                                " QPushButton:checked { background: %3; border-color: %3; color: %4; }"_s.arg(
                                    tema::css(t.cores().contornoVariante), tema::css(t.cores().naSuperficie),
                                    tema::css(t.cores().containerSecundario),
                                    tema::css(t.cores().naContainerSecundario)));
            // The handler needs a copy of its own: tipo refers to an element of a list that the
            // next reload replaces.
            const TipoDeEventoMcp copia = tipo;
            connect(chip, &QPushButton::clicked, this, [this, copia](bool v) { marcarTipos({copia}, v); });
            fluxo->addWidget(chip);
        }
        return w;
    };
    if (umSo) {
        if (n > 0) coluna->addWidget(chips(_dados.tipos));
    } else {
        for (const GrupoDeTiposMcp& g : grupos) {
            auto* linha = new QHBoxLayout;
            QLabel* rotulo = componentes::textoSimples(g.rotulo.value_or(QString()), 12.0,
                                                       t.cores().naSuperficieVariante, true);
            rotulo->setObjectName(u"mcp-eventos-grupo-"_s + g.chave);
            linha->addWidget(rotulo, 1, Qt::AlignVCenter);
            linha->addWidget(_todosNenhum(g.tipos, g.chave));
            coluna->addLayout(linha);
            coluna->addWidget(chips(g.tipos));
            coluna->addSpacing(10);
        }
    }
    if (!ligado) {
        // The effect only fades the drawing. It does not stop clicks, so the chips and shortcuts
        // above are disabled separately when notifications are off.
        auto* efeito = new QGraphicsOpacityEffect(area);
        efeito->setOpacity(0.45);
        area->setGraphicsEffect(efeito);
    }
    return area;
}

QWidget* PainelEventosDoMcp::_silencio() {
    const tema::Tema& t = tema::atual();
    const bool ligado = _dados.ligado();
    const PreferenciasDeEventos p = _dados.prefs();
    // Read once for the whole block, so the test for silence and the text about its end cannot
    // disagree around the last second.
    const QDateTime agora = relogio::agora();
    const bool mudo = mcp_eventos_painel::silenciadoAgora(p, agora);
    const bool pode = ocioso() && ligado;
    auto* area = new QWidget;
    area->setObjectName(u"mcp-eventos-silencio-area"_s);
    auto* coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(secao(idioma::t(u"Silenciar push"_s), u"mcp-eventos-silencio"_s,
                            idioma::t(u"Os avisos continuam chegando no chat."_s)));
    auto* caixa = new QFrame;
    caixa->setObjectName(u"mcp-eventos-silencio-caixa"_s);
    caixa->setStyleSheet(u"QFrame#mcp-eventos-silencio-caixa { %1 }"_s.arg(
        estiloDeCaixa(Qt::transparent, t.cores().cartaoBorda)));
    auto* dentro = new QVBoxLayout(caixa);
    dentro->setContentsMargins(12, 8, 8, 8);
    dentro->setSpacing(6);
    auto* estado = new QHBoxLayout;
    estado->addWidget(componentes::iconeFixo(mudo ? u"sinoPausado"_s : u"sino"_s,
                                             mudo ? t.cores().terciaria : t.cores().naSuperficieVariante, 18),
                      0, Qt::AlignVCenter);
    QLabel* texto = componentes::textoSimples(
        mudo ? mcp_eventos_painel::textoSilenciadoAte(*p.silenciadoAte, agora) : idioma::t(u"Push ativo"_s),
        tema::Papel::corpo, mudo ? t.cores().terciaria : t.cores().naSuperficie, true);
    texto->setObjectName(u"mcp-eventos-silencio-estado"_s);
    estado->addWidget(texto, 1, Qt::AlignVCenter);
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(4);
    if (mudo) {
        auto* reativarB = componentes::botao(idioma::t(u"Reativar"_s));
        reativarB->setObjectName(u"mcp-eventos-reativar"_s);
        reativarB->setEnabled(pode);
        connect(reativarB, &QPushButton::clicked, this, [this] { reativar(); });
        botoes->addWidget(reativarB);
    }
    // Also offered while muted, next to "Reativar", so the end of the silence can be moved without
    // lifting it first.
    auto* silenciarB = componentes::botao(idioma::t(u"Silenciar"_s));
    silenciarB->setObjectName(u"mcp-eventos-silenciar"_s);
    silenciarB->setEnabled(pode);
    // Outlined, its expand icon after the text in place of the style's menu arrow.
    silenciarB->setIcon(recursos::iconeDaInterface(u"chevronBaixo"_s, t.cores().primaria));
    silenciarB->setLayoutDirection(Qt::RightToLeft);
    silenciarB->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; }"
                              " QPushButton::menu-indicator { image: none; width: 0; }"_s.arg(
                                  tema::css(t.cores().contornoVariante)));
    // The menu belongs to its button and is destroyed with it on the next redraw.
    auto* menu = new QMenu(silenciarB);
    const auto item = [&](const QString& texto, const QString& chave, std::function<void()> f,
                          const QString& icone = {}) {
        QAction* a = menu->addAction(texto);
        a->setObjectName(chave);
        if (!icone.isEmpty()) a->setIcon(recursos::iconeDaInterface(icone, t.cores().naSuperficie));
        connect(a, &QAction::triggered, this, std::move(f));
    };
    item(idioma::t(u"Por 1 hora"_s), u"mcp-eventos-silenciar-1h"_s, [this] { silenciar(3600); });
    item(idioma::t(u"Por 8 horas"_s), u"mcp-eventos-silenciar-8h"_s, [this] { silenciar(28800); });
    item(idioma::t(u"Até amanhã"_s), u"mcp-eventos-silenciar-amanha"_s, [this] { silenciarAteAmanha(); });
    menu->addSeparator();
    item(
        idioma::t(u"Horário de descanso…"_s), u"mcp-eventos-descanso"_s, [this] { descanso(); },
        u"relogio"_s);
    silenciarB->setMenu(menu);
    botoes->addWidget(silenciarB);
    // Muted in a narrow box, the buttons take a second line at the right.
    if (mudo && width() > 0 && width() - 40 < 420) {
        // The 40 are the left and right margins of the body, 20 each. A panel 459 wide leaves 419
        // and takes this branch; 460 keeps everything on one line. The width is the one at the
        // time of the redraw.
        dentro->addLayout(estado);
        // The stretch goes in front of buttons that were already added, which pushes them to the
        // right edge.
        botoes->insertStretch(0, 1);
        dentro->addLayout(botoes);
    } else {
        estado->addLayout(botoes);
        dentro->addLayout(estado);
    }
    // Testing the start is enough, since _salvar() writes and clears both ends together; an end
    // that is missing all the same would show as empty text.
    if (p.descansoInicio) {
        dentro->addWidget(componentes::divisor());
        auto* linha = new QHBoxLayout;
        linha->addWidget(componentes::iconeFixo(u"relogio"_s, t.cores().naSuperficieVariante, 18), 0,
                         Qt::AlignVCenter);
        QLabel* d = componentes::textoSimples(
            idioma::t(u"Horário de descanso"_s) + u": "_s +
                mcp_eventos::horarioDeEventoMcp(p.descansoInicio).value_or(QString()) + u" – "_s +
                mcp_eventos::horarioDeEventoMcp(p.descansoFim).value_or(QString()),
            tema::Papel::corpo, t.cores().naSuperficie);
        d->setObjectName(u"mcp-eventos-descanso-estado"_s);
        linha->addWidget(d, 1, Qt::AlignVCenter);
        auto* limpar = componentes::botao(idioma::t(u"Limpar"_s));
        limpar->setObjectName(u"mcp-eventos-descanso-limpar"_s);
        limpar->setEnabled(pode);
        connect(limpar, &QPushButton::clicked, this, [this] { limparDescanso(); });
        linha->addWidget(limpar);
        dentro->addLayout(linha);
    }
    coluna->addWidget(caixa);
    if (!ligado) {
        // As with the types, this is the look alone; the buttons are disabled through pode.
        auto* efeito = new QGraphicsOpacityEffect(area);
        efeito->setOpacity(0.45);
        area->setGraphicsEffect(efeito);
    }
    return area;
}

QWidget* PainelEventosDoMcp::_equipe() {
    const tema::Tema& t = tema::atual();
    const PreferenciasDeEventos p = _dados.prefs();
    auto* area = new QWidget;
    auto* coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(8);
    coluna->addWidget(secao(idioma::t(u"Quem da equipe recebe"_s), u"mcp-eventos-equipe"_s,
                            idioma::t(u"Quem estiver marcado recebe no chat e no celular."_s)));
    // Says in words that the notices still reach the user, because a list with all switches off
    // could be read as "nobody receives them".
    if (_dados.nomesDestinatarios().isEmpty()) {
        auto* info = new QFrame;
        info->setObjectName(u"mcp-eventos-equipe-ninguem"_s);
        info->setStyleSheet(u"QFrame#mcp-eventos-equipe-ninguem { %1 }"_s.arg(
            estiloDeCaixa(t.cores().containerMaisBaixo, t.cores().cartaoBorda)));
        auto* linha = new QHBoxLayout(info);
        linha->setContentsMargins(12, 8, 12, 8);
        linha->addWidget(componentes::iconeFixo(u"info"_s, t.cores().naSuperficieVariante, 18), 0,
                         Qt::AlignTop);
        linha->addWidget(secundario(idioma::t(u"Ninguém da equipe marcado: só você recebe."_s)), 1);
        coluna->addWidget(info);
    }
    auto* lista = new QFrame;
    lista->setObjectName(u"mcp-eventos-pessoas"_s);
    lista->setStyleSheet(
        u"QFrame#mcp-eventos-pessoas { %1 }"_s.arg(estiloDeCaixa(Qt::transparent, t.cores().cartaoBorda)));
    auto* linhas = new QVBoxLayout(lista);
    linhas->setContentsMargins(0, 4, 0, 4);
    linhas->setSpacing(0);
    bool primeira = true;
    for (const auto& [id, nome] : _dados.pessoas) {
        if (!primeira) {
            auto* d = new QHBoxLayout;
            // Starts the line where the names start: margin 12, avatar 34 and spacing 14 make 60.
            // A change to one of these needs the same change here.
            d->setContentsMargins(60, 0, 0, 0);
            d->addWidget(componentes::divisor());
            linhas->addLayout(d);
        }
        primeira = false;
        auto* linha = new QHBoxLayout;
        linha->setContentsMargins(12, 6, 12, 6);
        linha->setSpacing(14);
        QLabel* avatar = componentes::textoSimples(mcp_eventos_painel::iniciais(nome), 13.0,
                                                   t.cores().naContainerPrimario, true);
        avatar->setFixedSize(34, 34);
        avatar->setAlignment(Qt::AlignCenter);
        // Appended to the style the label already has; replacing it would lose its text colour and
        // size. A radius of 17 on a 34 pixel square gives a circle.
        avatar->setStyleSheet(avatar->styleSheet() + u" background: %1; border-radius: 17px;"_s.arg(
                                                         tema::css(t.cores().containerPrimario)));
        linha->addWidget(avatar);
        QLabel* rotulo = componentes::textoSimples(nome, tema::Papel::corpo, t.cores().naSuperficie);
        rotulo->setObjectName(u"mcp-eventos-destinatario-"_s + id + u"-rotulo"_s);
        rotulo->setWordWrap(true);
        linha->addWidget(rotulo, 1);
        // Someone the preferences do not mention starts as not receiving, so a new member of a
        // team gets nothing until marked.
        bool marcado = false;
        for (const auto& [quem, recebe] : p.destinatarios)
            if (quem == id) marcado = recebe;
        auto* chave = new Interruptor;
        chave->setObjectName(u"mcp-eventos-destinatario-"_s + id);
        chave->setCheckable(true);
        chave->setChecked(marcado);
        // Unlike the types and the silence, this depends on the panel being idle and not on
        // notifications being on, so recipients can be chosen beforehand.
        chave->setEnabled(ocioso());
        // A plain copy for the handler: id is bound to an element of _dados.pessoas, which the
        // reload after a change replaces.
        const QString quem = id;
        connect(chave, &QAbstractButton::clicked, this,
                [this, quem](bool v) { marcarDestinatario(quem, v); });
        linha->addWidget(chave, 0, Qt::AlignVCenter);
        linhas->addLayout(linha);
    }
    coluna->addWidget(lista);
    return area;
}

void PainelEventosDoMcp::_pintarRodape() {
    // The footer is built in _montarCorpo(); before that there is nothing to paint.
    if (!_textoDoRodape) return;
    const tema::Tema& t = tema::atual();
    _iconeDoRodape->setPixmap(
        recursos::iconeDaInterface(_salvando ? u"nuvemSync"_s : u"nuvemCheck"_s,
                                   _salvando ? t.cores().naSuperficieVariante : t.cores().primaria)
            .pixmap(18, 18));
    // Three states in order of weight: saving now, something saved since the panel opened or the
    // account changed, and the hint for a panel not yet used.
    _textoDoRodape->setText(_salvando ? idioma::t(u"Salvando…"_s)
                            : _salvo  ? idioma::t(u"Alterações salvas"_s)
                                      : idioma::t(u"As mudanças salvam na hora."_s));
    // Held back during a save so that the result can still be seen. The frame's close button is
    // not held back; mudancaTarefa() then returns at its alive check.
    _concluir->setEnabled(!_salvando && bool(_aoConcluir));
}

// ---- the frame ------------------------------------------------------------------------------

MolduraEventos::MolduraEventos(ServidorMcp servidor, ServicosDeEventosMcp servicos, bool emFolha,
                               QWidget* pai)
    : QDialog(pai), _emFolha(emFolha), _nome(servidor.nome) {
    // The name was copied in the initialiser list, before servidor is moved into the panel at the
    // end of this constructor. Reading servidor after that move would give an unspecified value.
    setObjectName(u"mcp-eventos-moldura"_s);
    setModal(true);
    setWindowTitle(idioma::t(u"Notificações e relatórios"_s));
    if (emFolha) setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const tema::Tema& t = tema::atual();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    if (emFolha) {
        // The drag handle stands above the header.
        auto* alca = new QFrame;
        alca->setObjectName(u"mcp-eventos-alca"_s);
        alca->setFixedSize(32, 4);
        alca->setStyleSheet(
            u"background: %1; border-radius: 2px;"_s.arg(tema::css(t.cores().contornoVariante)));
        coluna->addSpacing(10);
        coluna->addWidget(alca, 0, Qt::AlignHCenter);
        coluna->addSpacing(8);
    }
    auto* cabeca = new QWidget;
    cabeca->setObjectName(u"mcp-eventos-cabeca"_s);
    auto* linha = new QHBoxLayout(cabeca);
    // In the sheet the handle and its spacing already provide the room above, so the top margin is
    // dropped there.
    linha->setContentsMargins(20, emFolha ? 0 : 16, 12, 12);
    linha->setSpacing(12);
    QLabel* ladrilho = componentes::iconeFixo(u"sinoAtivo"_s, t.cores().naContainerPrimario, 36);
    ladrilho->setStyleSheet(
        u"background: %1; border-radius: 10px;"_s.arg(tema::css(t.cores().containerPrimario)));
    ladrilho->setAlignment(Qt::AlignCenter);
    // Replaces the pixmap that iconeFixo() set for the full 36 pixels by one of 20, which leaves a
    // coloured edge around the bell.
    ladrilho->setPixmap(
        recursos::iconeDaInterface(u"sinoAtivo"_s, t.cores().naContainerPrimario).pixmap(20, 20));
    linha->addWidget(ladrilho, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(componentes::textoSimples(idioma::t(u"Notificações e relatórios"_s),
                                                tema::Papel::tituloDeLista, t.cores().naSuperficie, true));
    // One line, cut with an ellipsis: a long name never pushes the close button out.
    _rotuloDoNome = new RotuloLimitado(_nome, 1);
    _rotuloDoNome->setObjectName(u"mcp-eventos-servidor"_s);
    _rotuloDoNome->setStyleSheet(componentes::estiloDeTextoSimples(12.0, t.cores().naSuperficieVariante));
    // An ignored width hint lets the layout shrink the label below the length of its text, which
    // the cutting needs.
    _rotuloDoNome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(_rotuloDoNome);
    linha->addLayout(textos, 1);
    QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"mcp-eventos-fechar"_s);
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
    linha->addWidget(fechar, 0, Qt::AlignVCenter);
    coluna->addWidget(cabeca);
    coluna->addWidget(componentes::divisor());
    // "Concluir" accepts and the cross rejects, yet both merely close the frame: changes were
    // saved as they were made, so nothing is applied or undone here.
    _painel = new PainelEventosDoMcp(std::move(servidor), std::move(servicos), [this] { accept(); });
    coluna->addWidget(_painel, 1);
}

// ---- the card -------------------------------------------------------------------------------

CartaoEventosDoMcp::CartaoEventosDoMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos, Abrir abrir,
                                       QWidget* pai)
    : QFrame(pai), _servidor(std::move(servidor)), _s(std::move(servicos)), _abrir(std::move(abrir)) {
    setObjectName(u"mcp-eventos-cartao"_s);
    setCursor(Qt::PointingHandCursor);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    _imagem = new QLabel;
    _imagem->setFixedSize(22, 22);
    linha->addWidget(_imagem, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(idioma::t(u"Notificações e relatórios"_s), "tituloDeLista"));
    _estado = componentes::rotuloDeTexto();
    _estado->setObjectName(u"mcp-eventos-cartao-estado"_s);
    textos->addWidget(_estado);
    _silencio = componentes::rotuloDeTexto();
    _silencio->setObjectName(u"silencio"_s);
    textos->addWidget(_silencio);
    linha->addLayout(textos, 1);
    auto* configurar = componentes::botao(idioma::t(u"Configurar"_s));
    configurar->setObjectName(u"mcp-eventos-abrir"_s);
    connect(configurar, &QPushButton::clicked, this, &CartaoEventosDoMcp::abrir);
    linha->addWidget(configurar, 0, Qt::AlignVCenter);
    // Painted once before the first load, with no data and no failure, which gives the
    // "Carregando…" state.
    _pintar();
    carregar();
}

CartaoEventosDoMcp::~CartaoEventosDoMcp() {
    *_vivo = false;
}

// Reads the state anew for the summary. The old text stays until the answer arrives, so a refresh
// does not flash back to "Carregando…".
void CartaoEventosDoMcp::carregar() {
    const int meu = ++_contador;
    auto vivo = _vivo;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    // The lambda captures nothing and gets everything as parameters. Parameters are kept in the
    // coroutine's frame, while captures would sit in a temporary closure that is gone after the
    // first suspension.
    assincrono::soltar(
        [](CartaoEventosDoMcp* eu, std::shared_ptr<bool> vivo, int meu, ServicosDeEventosMcp s,
           ServidorMcp servidor, ContextoDaContaApi::Captura captura) -> QCoro::Task<> {
            std::optional<DadosEventosMcp> dados;
            try {
                dados = co_await mcp_eventos_painel::carregarEventosDoMcp(s, servidor, captura);
            } catch (...) {
            }
            // The flag comes first, as eu may only be followed while the card exists. The number
            // then drops the answer of a load that a newer one has overtaken.
            if (!*vivo || meu != eu->_contador) co_return;
            // On failure this clears the old data, so the card shows the error and not a summary
            // that may no longer be true. The panel, in contrast, keeps its last data.
            eu->_dados = std::move(dados);
            eu->_falhou = !eu->_dados.has_value();
            eu->_pintar();
        }(this, vivo, meu, _s, _servidor, captura),
        u"[mcp-eventos] "_s);
}

void CartaoEventosDoMcp::abrir() {
    // The panel runs its own loop: the page may rebuild its list meanwhile and take this card
    // away, so nothing of it is touched after the panel unless it is still here.
    const std::shared_ptr<bool> vivo = _vivo;
    // Copies on the stack: the function and its arguments must survive the call even when the card
    // that owns the originals does not.
    const Abrir abrir = _abrir;
    const ServidorMcp servidor = _servidor;
    const ServicosDeEventosMcp servicos = _s;
    if (abrir) abrir(this, servidor, servicos);
    // The panel may have changed anything the summary shows, so it is read again whichever way the
    // panel was closed.
    if (*vivo) carregar();
}

void CartaoEventosDoMcp::mouseReleaseEvent(QMouseEvent* evento) {
    // The whole card acts as a button. A press that is dragged outside before the release does not
    // count, and "Configurar" handles its own click, so the panel is not opened twice.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) abrir();
    QFrame::mouseReleaseEvent(evento);
}

// The complete text, while textoMostrado() gives what is left of it after cutting to the width.
QString CartaoEventosDoMcp::textoDoEstado() const {
    return _textoDoEstado;
}

QString CartaoEventosDoMcp::textoMostrado() const {
    return _estado->text();
}

void CartaoEventosDoMcp::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    // Cut again from the stored full text, so a card that grows wider gets back the words it had
    // lost.
    _cortar();
}

void CartaoEventosDoMcp::_cortar() {
    // The failure text in full; any other at most two lines, the second cut with an ellipsis.
    _estado->setWordWrap(true);
    if (_emFalha) {
        _estado->setText(_textoDoEstado);
        return;
    }
    const QFontMetrics fm(_estado->font());
    // Before the first layout the label has no useful width, so 400 is assumed until the resize
    // event brings the real one.
    const int largura = _estado->width() > 40 ? _estado->width() : 400;
    if (fm.horizontalAdvance(_textoDoEstado) <= largura) {
        _estado->setText(_textoDoEstado);
        return;
    }
    // The first line takes whole words while they fit; the rest is the second line.
    const QStringList palavras = _textoDoEstado.split(u' ');
    QString primeira;
    qsizetype i = 0;
    for (; i < palavras.size(); ++i) {
        const QString tentativa = primeira.isEmpty() ? palavras[i] : primeira + u' ' + palavras[i];
        // The first word is taken even when it is too wide, so the first line is not left empty.
        // If "Ativo · 3 tipos · você + Ana" fits up to the second dot, i stops at 5 and "você +
        // Ana" goes to the second line.
        if (fm.horizontalAdvance(tentativa) > largura && !primeira.isEmpty()) break;
        primeira = tentativa;
    }
    const QString resto = palavras.mid(i).join(u' ');
    // The rest is empty when one single word was too long for the line; a line break would then
    // add a blank line.
    _estado->setText(resto.isEmpty() ? primeira
                                     : primeira + u'\n' + fm.elidedText(resto, Qt::ElideRight, largura));
}
// isHidden() reports an explicit hide() and not whether the window is on screen, so the answer is
// right before the card is shown too.
QString CartaoEventosDoMcp::textoDoSilencio() const {
    return _silencio->isHidden() ? QString() : _silencio->text();
}

// Derives icon, texts and colours from _dados and _falhou alone. Data wins over failure, and
// failure over the loading text.
void CartaoEventosDoMcp::_pintar() {
    const tema::Tema& t = tema::atual();
    const QDateTime agora = relogio::agora();
    const bool ligado = _dados && _dados->ligado();
    // Silence matters only with notifications on, so a card that is off shows the crossed bell and
    // no silence line.
    const bool mudo = ligado && mcp_eventos_painel::silenciadoAgora(_dados->prefs(), agora);
    QColor cor = t.cores().naSuperficieVariante;
    if (_falhou && !_dados) {
        _icone = u"nuvemSync"_s;
        cor = t.cores().erro;
    } else if (ligado) {
        _icone = mudo ? u"sinoPausado"_s : u"sinoAtivo"_s;
        cor = t.cores().primaria;
    } else {
        _icone = u"sinoRiscado"_s;
    }
    _imagem->setPixmap(recursos::iconeDaInterface(_icone, cor).pixmap(22, 22));
    QString estado;
    bool emFalha = false;
    if (_dados) {
        estado = mcp_eventos_painel::resumoEventosMcp(*_dados);
    } else if (_falhou) {
        estado = idioma::t(u"Não consegui ler o estado agora."_s);
        emFalha = true;
    } else {
        estado = idioma::t(u"Carregando…"_s);
    }
    // Both fields are inputs of _cortar() and have to be set before it is called.
    _textoDoEstado = estado;
    _emFalha = emFalha;
    _cortar();
    _estado->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                             emFalha  ? t.cores().erro
                                                             : ligado ? t.cores().primaria
                                                                      : t.cores().naSuperficieVariante,
                                                             ligado));
    if (mudo) {
        // mudo guarantees data and an instant here, so neither optional is empty.
        _silencio->setText(mcp_eventos_painel::textoSilenciadoAte(*_dados->prefs().silenciadoAte, agora));
        _silencio->setStyleSheet(componentes::estiloDeTextoSimples(
            tema::tamanhoDe(tema::Papel::subtituloDeLista), t.cores().naSuperficieVariante));
        _silencio->show();
    } else {
        _silencio->hide();
    }
    const QColor fundo =
        ligado ? componentes::comAlfa(t.cores().primaria, 0.10) : t.cores().containerMaisBaixo;
    const QColor borda = ligado ? componentes::comAlfa(t.cores().primaria, 0.45) : t.cores().cartaoBorda;
    // The selector names this card, which keeps its background and border from spreading to the
    // labels inside.
    setStyleSheet(
        u"QFrame#mcp-eventos-cartao { background: %1; border: 1px solid %2; border-radius: %3px; }"_s
            .arg(tema::css(fundo), tema::css(borda))
            .arg(tema::raio::cartao));
}
