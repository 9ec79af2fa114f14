/*
 * Turns the conversation list, the projects, the shared rooms and the running turns into the
 * drawer's tabs and rows, and makes widgets just for the rows in view. The free functions compute
 * tabs, filter and rows from plain inputs, which the drawer gathers from its services. Service
 * signals lead to `_montar`, which settles the statuses, then the tab to show, then the header and
 * the list. Height, key and widget of a row are looked up by index in `_linhas`, so that list must
 * be in place before `definir` runs.
 */
#include "ui/navegacao/conversation_drawer.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "data/db.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chats_compartilhados.h"
#include "plataforma/pacote.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/navegadores.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/componentes.h"
#include "ui/base/conexao_automatica_ui.h"
#include "ui/base/fundo_opaco.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_lumora.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/equipe/equipe_page.h"
#include "ui/navegacao/conversas_arquivadas_page.h"
#include "ui/navegacao/conversation_drawer_state.h"
#include "ui/navegacao/ficha_da_pasta.h"
#include "ui/navegacao/linhas_da_gaveta.h"
#include "ui/navegacao/menu_da_conta.h"
#include "ui/navegacao/menu_da_conversa.h"
#include "ui/projeto/projeto_painel.h"
#include "ui/sinapses/itens_das_sinapses.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace conversation_drawer;

namespace conversation_drawer {

namespace {

// Followed by a name it is a folder's group key; alone it is the group of the chats outside
// folders.
const QString kPrefixo = QStringLiteral("p:");

// With two projects of the same name, the first in the recent list wins.
std::optional<Projeto> primeiroRecente(const QList<Projeto>& recentes, const QString& nome) {
    for (const Projeto& p : recentes)
        if (p.nome == nome) return p;
    return std::nullopt;
}

} // namespace

// "p:site" is a folder; the bare "p:" is not, which is why the size is compared too.
bool grupoEhPasta(const QString& chave) {
    return chave.startsWith(kPrefixo) && chave.size() > kPrefixo.size();
}

// Turns a group key into the heading shown. A key that fits no known form comes back unchanged,
// and a folder missing from the recent projects is shown by its bare name.
QString rotuloDoGrupo(const QString& chave, const QList<Projeto>& recentes, int anoAtual) {
    if (chave == u"fixadas") return idioma::t(QStringLiteral("Fixadas"));
    if (chave == u"hoje") return idioma::t(QStringLiteral("Hoje"));
    if (chave == u"ontem") return idioma::t(QStringLiteral("Ontem"));
    if (chave == u"semana") return idioma::t(QStringLiteral("Últimos 7 dias"));
    if (chave == u"mes") return idioma::t(QStringLiteral("Este mês"));
    if (chave == kPrefixo) return idioma::t(QStringLiteral("Chats"));
    if (grupoEhPasta(chave)) {
        const QString nome = chave.mid(kPrefixo.size());
        const auto p = primeiroRecente(recentes, nome);
        if (!p) return nome;
        QString r = projeto::nomeVisivel(*p);
        if (p->remoto()) r += QStringLiteral("  ·  SSH ") + p->host;
        return r;
    }
    if (chave.startsWith(u"m:")) {
        static const char* const meses[] = {
            TEXTO_TRADUZIVEL("Janeiro"), TEXTO_TRADUZIVEL("Fevereiro"), TEXTO_TRADUZIVEL("Março"),
            TEXTO_TRADUZIVEL("Abril"),   TEXTO_TRADUZIVEL("Maio"),      TEXTO_TRADUZIVEL("Junho"),
            TEXTO_TRADUZIVEL("Julho"),   TEXTO_TRADUZIVEL("Agosto"),    TEXTO_TRADUZIVEL("Setembro"),
            TEXTO_TRADUZIVEL("Outubro"), TEXTO_TRADUZIVEL("Novembro"),  TEXTO_TRADUZIVEL("Dezembro")};
        // "m:2024-03" splits into "2024" and "03", month 3, so `meses[2]`, "Março". The year is
        // added only when it is not the current one: "Março" during 2024, "Março 2024" afterwards.
        // "m:2024-13" is out of range and returns the key.
        const QStringList partes = chave.mid(2).split(u'-');
        // An unreadable number counts as 0.
        const int ano = partes.value(0).toInt();
        const int mes = partes.value(1).toInt();
        if (mes < 1 || mes > 12) return chave;
        QString r = idioma::t(QString::fromUtf8(meses[mes - 1]));
        if (ano != anoAtual) r += u' ' + QString::number(ano);
        return r;
    }
    return chave;
}

// Gives an age in whole units, rounded down: 90,000 ms is "1 min" and 47 hours is "1 d". From
// seven days on the date takes over. A moment later than `agoraMs` gives a negative age and reads
// as "agora".
QString quando(qint64 ms, qint64 agoraMs) {
    const qint64 passou = agoraMs - ms;
    constexpr qint64 minuto = 60'000, hora = 60 * minuto, dia = 24 * hora;
    if (passou < minuto) return idioma::t(QStringLiteral("agora"));
    if (passou < hora) return QString::number(passou / minuto) + QStringLiteral(" min");
    if (passou < dia) return QString::number(passou / hora) + QStringLiteral(" h");
    if (passou < 7 * dia) return QString::number(passou / dia) + QStringLiteral(" d");
    // Day and month in the order the interface's language reads them.
    const QString& lingua = Idioma::codigo();
    const bool mesPrimeiro = lingua == u"en" || lingua == u"ja";
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(mesPrimeiro ? QStringLiteral("MM/dd")
                                                                                 : QStringLiteral("dd/MM"));
}

// A conversation without a project is a loose chat. A project name that is not in the remote set
// counts as local, even when nothing else is known about it.
int tipoDaConversaNaLista(const QString& projeto, const QSet<QString>& remotos) {
    if (projeto.isEmpty()) return abaChats;
    return remotos.contains(projeto) ? abaRemoto : abaLocal;
}

// Picks the tab after a rebuild. The open conversation's type wins only when the context has just
// changed; otherwise the current tab stays while it exists, and the first one replaces it when it
// does not. A tab picked by hand therefore survives rebuilds that have nothing to do with it.
int tipoDeAbaParaContexto(bool contextoMudou, std::optional<int> tipoDaAberta, const QList<int>& tipos,
                          int atual) {
    if (tipos.isEmpty()) return abaChats;
    if (contextoMudou && tipoDaAberta && tipos.contains(*tipoDaAberta)) return *tipoDaAberta;
    if (tipos.contains(atual)) return atual;
    return tipos.first();
}

QList<OpcaoDeOrganizacao> opcoesDeOrganizacaoDaLista() {
    return {{idioma::t(QStringLiteral("Chats e pastas")), QStringLiteral("direta")},
            {idioma::t(QStringLiteral("Abas Chats/Local/Remoto")), QStringLiteral("abas")}};
}

// Sorts the folder names into local and remote and adds up the chats of each side. With recent
// projects "site" (local) and "srv" (remote) and counts site 3, srv 2, old 1, the local set is
// {site, old} with 4 chats and the remote one {srv} with 2.
AbasCalculadas calcularAbas(const EntradasDasAbas& e) {
    AbasCalculadas r;
    QSet<QString> locais(e.pastasDoChat.cbegin(), e.pastasDoChat.cend());
    for (const Projeto& p : e.recentes)
        if (p.remoto())
            r.remotos.insert(p.nome);
        else
            locais.insert(p.nome);
    // Folders that have chats but are no longer recent come in through the counts. The empty name
    // stands for chats without a folder and is left out.
    for (auto it = e.contagemPorProjeto.cbegin(); it != e.contagemPorProjeto.cend(); ++it)
        if (!it.key().isEmpty()) locais.insert(it.key());
    // Runs after both local sources are joined, since either may carry a remote project's name. A
    // name in both sets would have its chats counted under two tabs.
    for (const QString& remoto : std::as_const(r.remotos))
        locais.remove(remoto);
    r.locais = locais;
    const auto soma = [&](const QSet<QString>& nomes) {
        int total = 0;
        for (const QString& n : nomes)
            total += e.contagemPorProjeto.value(n, 0);
        return total;
    };
    // The three tabs are present even with a total of 0. The loose chats' total comes from its own
    // input, not from the count map.
    r.abas = {{idioma::t(QStringLiteral("Chats")), abaChats, e.soltas},
              {idioma::t(QStringLiteral("Local")), abaLocal, soma(r.locais)},
              {idioma::t(QStringLiteral("Remoto")), abaRemoto, soma(r.remotos)}};
    return r;
}

// No value means no filter at all, which is not the same as a filter that matches no project. The
// Chats tab asks for loose chats alone, the other two for their set of projects alone.
std::optional<FiltroDaLista> filtroDaAba(bool temAbas, int tipo, const QSet<QString>& locais,
                                         const QSet<QString>& remotos) {
    if (!temAbas) return std::nullopt;
    FiltroDaLista f;
    if (tipo == abaChats) {
        f.incluirChatSolto = true;
    } else {
        f.incluirChatSolto = false;
        f.projetos = tipo == abaLocal ? locais : remotos;
    }
    return f;
}

// Turns grouped rows into drawer rows in one pass. Each header closes the group before it and
// decides where the following conversations go: into the main list, into the archived block, or
// nowhere. A negative `aba` means a single list without tabs, where the type tests are passed
// over.
QList<LinhaDaGaveta> calcularLinhas(const EntradasDasLinhas& e) {
    VigiaDeTravamento::marcar(QStringLiteral("lateral:agrupar"));
    const int a = e.aba;
    QList<LinhaDaGaveta> principal, arquivada;
    QList<LinhaDaGaveta>* saida = &principal;
    QString grupo;
    // Counters of the open group: rows already put out, loaded rows held back by the group's
    // limit, and the number its header announces. `fecharPasta` reads them and sets them back to
    // zero.
    int mostradas = 0, retidas = 0, declaradas = 0;
    bool fixadasMostradas = false, recolhido = false;
    bool foraDeGrupoFixada = false, pular = false;

    const auto fecharPasta = [&] {
        // A folder may hold more chats than were loaded, so its hidden rows are the announced
        // count minus those shown. With 30 announced, 8 loaded and a limit of 5, a folder offers
        // 25 more; a group such as "hoje" would offer the 3 held back. The clamp covers an
        // announced count that is lower than the rows shown.
        int escondidas = 0;
        if (grupo.startsWith(kPrefixo)) escondidas = std::clamp(declaradas - mostradas, 0, 9999);
        escondidas = std::max(escondidas, retidas);
        if (escondidas > 0 && !grupo.isEmpty() && !recolhido) saida->append(MaisDaPasta{grupo, escondidas});
        // The line under the pinned chats belongs after their "more" row, so it is added last.
        if (grupo == u"fixadas" && fixadasMostradas) saida->append(FimDasFixadas{});
        fixadasMostradas = false;
        mostradas = retidas = declaradas = 0;
        recolhido = false;
    };

    for (const models::LinhaDaLista& linha : e.agrupadas) {
        if (const auto* cab = std::get_if<models::CabecalhoDeGrupo>(&linha)) {
            // Must come before anything of the new header is stored, because it still reads the
            // old group's name, counters and collapsed flag.
            fecharPasta();
            saida = &principal;
            const QString& chave = cab->chave;
            if (chave == u"fixadas") {
                // The header's count covers all tabs, so the pinned chats of this tab are counted
                // again. With none, the header is left out and no group is opened.
                int n = 0;
                for (const Conversation& c : e.carregadas)
                    if (c.pinned && (a < 0 || e.tipoDaConversa(c) == a)) ++n;
                pular = false;
                if (n <= 0) {
                    grupo.clear();
                    continue;
                }
                grupo = chave;
                fixadasMostradas = true;
                recolhido = cab->recolhido;
                // Works on a copy because the input rows are constant; only its count differs, and
                // only with tabs.
                models::CabecalhoDeGrupo proprio = *cab;
                if (a >= 0) proprio.quantidade = n;
                principal.append(proprio);
                continue;
            }
            // An archived folder goes to a list of its own so that it can be placed after
            // everything else. While archived folders are hidden or collapsed, `pular` also drops
            // the conversations that follow, up to the next header.
            if (grupoEhPasta(chave) && e.pastaArquivada && e.pastaArquivada(chave.mid(kPrefixo.size()))) {
                if (!e.mostrarArquivados || e.arquivadosRecolhidos) {
                    grupo.clear();
                    pular = true;
                    continue;
                }
                saida = &arquivada;
            }
            pular = false;
            if (chave == kPrefixo) {
                // In the single list a heading row separates the loose chats from the folders; a
                // Chats tab needs none. Clearing the group sends them through the path below that
                // has no limit.
                if (a < 0) saida->append(InicioDosChats{});
                grupo.clear();
                continue;
            }
            // Groups that are not folders, such as the dates and months, count as chats, so the
            // Local and Remote tabs do not show their headers.
            const int tipoDoGrupo =
                grupoEhPasta(chave) && e.tipoDaPasta ? e.tipoDaPasta(chave.mid(kPrefixo.size())) : abaChats;
            if (a < 0 || tipoDoGrupo == a) {
                grupo = chave;
                declaradas = cab->quantidade;
                recolhido = cab->recolhido;
                saida->append(*cab);
            } else {
                grupo.clear();
            }
            continue;
        }
        const auto* conversa = std::get_if<models::LinhaDeConversa>(&linha);
        if (!conversa || pular) continue;
        const int d = e.tipoDaConversa ? e.tipoDaConversa(conversa->conversa) : abaChats;
        if (a >= 0 && a != d) continue;
        if (!grupo.isEmpty()) {
            // The limit holds per group and applies to the pinned group too. Rows over it are
            // counted, not lost: the count feeds the "more" row when the group closes.
            const int limite = e.limitePorGrupo.value(grupo, limiteInicialPorGrupo);
            if (mostradas < limite) {
                saida->append(*conversa);
                ++mostradas;
            } else {
                ++retidas;
            }
            continue;
        }
        // Outside groups the line goes between the last pinned chat and the first unpinned one,
        // once. A list with pinned chats alone gets no line.
        if (!conversa->conversa.pinned && foraDeGrupoFixada) {
            saida->append(FimDasFixadas{});
            foraDeGrupoFixada = false;
        }
        if (conversa->conversa.pinned) foraDeGrupoFixada = true;
        saida->append(*conversa);
    }
    // The last group has no header after it to close it, so its "more" row and its line are added
    // here.
    fecharPasta();

    if (e.mostrarArquivados && e.quantosArquivados > 0) {
        // The heading appears even while the block is collapsed, because it is what opens it
        // again; `arquivada` is empty in that case.
        principal.append(CabecalhoDosArquivados{e.quantosArquivados});
        principal.append(arquivada);
    }
    return principal;
}

// Counts the loaded conversations of a tab before any group limit, so rows held back behind "more"
// are included.
int contarLinhasDeConversa(const QList<models::LinhaDaLista>& agrupadas, int aba,
                           const QSet<QString>& remotos) {
    int n = 0;
    for (const models::LinhaDaLista& l : agrupadas)
        if (const auto* c = std::get_if<models::LinhaDeConversa>(&l))
            if (aba < 0 || tipoDaConversaNaLista(c->conversa.projeto, remotos) == aba) ++n;
    return n;
}

// Ignores case and surrounding spaces. A blank search returns the whole list instead of an empty
// one.
QList<ConversaDaCaixa> salasDaBusca(const QList<ConversaDaCaixa>& compartilhadas, const QString& busca) {
    const QString texto = busca.trimmed().toLower();
    if (texto.isEmpty()) return compartilhadas;
    QList<ConversaDaCaixa> r;
    for (const ConversaDaCaixa& s : compartilhadas)
        if (s.nome().toLower().contains(texto)) r << s;
    return r;
}

// Gathers what a shared room's row shows. A room whose name is blank gets a generic title, and the
// team's name is filled in only for rooms that are not personal.
DadosDaSala dadosDaSala(const ConversaDaCaixa& sala, const QString& abertaId, qint64 agoraMs) {
    DadosDaSala d;
    d.id = sala.id();
    d.titulo = sala.nome().trimmed();
    if (d.titulo.isEmpty()) d.titulo = idioma::t(QStringLiteral("Conversa compartilhada"));
    if (!sala.pessoal()) d.equipe = sala.equipeNome();
    const qint64 atividade = sala.atividade();
    // Room activity is in seconds and conversation times in milliseconds, hence the factor of
    // 1000. An activity of 0 shows no time instead of a date in 1970.
    d.quando = atividade > 0 ? quando(atividade * 1000, agoraMs) : QString();
    d.naoLidas = std::max<qint64>(0, sala.naoLidas());
    d.silenciada = sala.silenciada();
    // An open room appears among conversations under its id with "sala_" in front: room "12" is
    // marked when the open id is "sala_12".
    d.ativa = !d.id.isEmpty() && abertaId == QStringLiteral("sala_") + d.id;
    return d;
}

// Gives the shared merge what it needs to place rooms among rows: the activity of a row (0 for
// rows that are not conversations), which row starts the loose chats, and which rows are loose and
// unpinned.
QList<LinhaDaGaveta> mesclarSalas(const QList<LinhaDaGaveta>& linhas, const QList<ConversaDaCaixa>& salas,
                                  const std::function<qint64(const Conversation&)>& atividade) {
    return chats_compartilhados::mesclarCompartilhadas<LinhaDaGaveta>(
        linhas, salas,
        [&atividade](const LinhaDaGaveta& l) {
            const auto* c = std::get_if<models::LinhaDeConversa>(&l);
            return c ? atividade(c->conversa) : qint64(0);
        },
        [](const LinhaDaGaveta& l) { return std::holds_alternative<InicioDosChats>(l); },
        [](const LinhaDaGaveta& l) {
            const auto* c = std::get_if<models::LinhaDeConversa>(&l);
            return c && !c->conversa.pinned && c->conversa.projeto.isEmpty();
        },
        [](const ConversaDaCaixa& sala) { return LinhaDaGaveta(LinhaDeSalaCompartilhada{sala}); });
}

} // namespace conversation_drawer

// ---- The tab bar: one cell of equal width per tab, always within the bar. Each cell shows its
// label on one line and its count in small figures beside it; when a label and its count do not
// fit side by side in every cell, the icons go first, then the counts go under the labels; only
// a label longer than its whole cell is shortened (the tooltip keeps the whole name).

class AbaDaBarra : public QPushButton {
public:
    AbaDaBarra(const QString& rotulo, int total, const QIcon& icone, bool marcada, QWidget* pai)
        : QPushButton(pai), _rotulo(rotulo), _total(total), _icone(icone) {
        setCheckable(true);
        setChecked(marcada);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setToolTip(rotulo);
        // The whole label and count, for the accessibility tree and a reader of the text; the
        // drawing fits them to the cell.
        setText(rotulo + (total > 0 ? QStringLiteral("  ") + QString::number(total) : QString()));
        // Ignoring the width hint, together with the equal stretch given by `_montarLista`, makes
        // the cells equally wide whatever their labels are.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // The label's font: the body text's, semi-bold on the tab shown. Made here, not set on the
    // button: a style sheet above the drawer would give the button its own font back.
    QFont fonteDoRotulo() const {
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        return f;
    }

    // The count's figures: small and semi-bold.
    QFont fonteDaContagem() const {
        QFont f = tema::atual().fonte(tema::Papel::subtituloDeLista);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QString contagem() const { return _total > 0 ? QString::number(_total) : QString(); }
    // The width the cell needs to show label and count whole on one line (with the icon).
    int larguraEmLinha(bool comIcone) const {
        // With a label 40 wide and a count 12 wide, the cell needs 19 + 40 + 4 + 12 = 75 with its
        // icon and 56 without. A tab without an icon gives the same answer to both questions.
        const int texto = QFontMetrics(fonteDoRotulo()).horizontalAdvance(_rotulo);
        const int numero =
            _total > 0 ? kVao + QFontMetrics(fonteDaContagem()).horizontalAdvance(contagem()) : 0;
        return 2 * kMargem + (comIcone && !_icone.isNull() ? kIcone + kVao : 0) + texto + numero;
    }
    void dispor(bool comIcone, bool empilhada) {
        // An unchanged arrangement stops here. Without this, `updateGeometry` could lay the bar
        // out again, resize it and come back with the same values.
        if (comIcone == _comIcone && empilhada == _empilhada) return;
        _comIcone = comIcone;
        _empilhada = empilhada;
        _anotar();
        updateGeometry();
        update();
    }
    bool empilhada() const { return _empilhada; }
    // The bar may ask for icons on all cells, but a tab made with a null icon keeps no space for
    // one.
    bool comIcone() const { return _comIcone && !_icone.isNull(); }
    // The label as drawn at the cell's width.
    QString rotuloMostrado() const {
        // The width left can be negative in a very narrow cell, so it is raised to 0.
        return QFontMetrics(fonteDoRotulo())
            .elidedText(_rotulo, Qt::ElideRight, std::max(0, _larguraDoRotulo()));
    }

    QSize sizeHint() const override {
        // The second line counts only when there is a count to put on it: a stacked tab with a
        // total of 0 asks for the height of one line.
        const int linha = std::max(QFontMetrics(fonteDoRotulo()).height(), comIcone() ? kIcone : 0);
        const int altura =
            _empilhada && _total > 0 ? linha + QFontMetrics(fonteDaContagem()).height() : linha;
        return {larguraEmLinha(comIcone()), altura + 2 * kAlturaDaMargem};
    }
    // A minimum width of 0 lets the bar shrink below its labels; the height stays so that text is
    // not cut from below.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // What the cell shows, read by the tests of the bar: the label as drawn, and whether the
    // count is under it.
    void resizeEvent(QResizeEvent* evento) override {
        QPushButton::resizeEvent(evento);
        // The label as drawn depends on the cell's width, so the noted values are refreshed after
        // each resize.
        _anotar();
    }
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        const bool marcada = isChecked();
        const QColor cor = marcada ? c.primaria : c.naSuperficieVariante;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The line at the bottom is thicker on the tab shown. Its height is taken off `alto`, so
        // the text is centred in the space above it.
        const int regua = marcada ? 2 : 1;
        p.fillRect(QRect(0, height() - regua, width(), regua), marcada ? c.primaria : c.divisor);
        const QString rotulo = rotuloMostrado();
        const QFontMetrics fm = QFontMetrics(fonteDoRotulo());
        const QFont fonteNumero = fonteDaContagem();
        const QFontMetrics fmNumero(fonteNumero);
        const QString numero = contagem();
        const int larguraNumero = numero.isEmpty() ? 0 : fmNumero.horizontalAdvance(numero);
        const int larguraRotulo = fm.horizontalAdvance(rotulo);
        const int icone = comIcone() ? kIcone + kVao : 0;
        const int alto = height() - regua;
        p.setPen(cor);
        if (_empilhada && !numero.isEmpty()) {
            // Label (with its icon) centred on the first line, the count centred under it.
            const int topo = (alto - fm.height() - fmNumero.height()) / 2;
            int x = (width() - icone - larguraRotulo) / 2;
            if (icone) p.drawPixmap(x, topo + (fm.height() - kIcone) / 2, _icone.pixmap(kIcone, kIcone));
            p.setFont(fonteDoRotulo());
            p.drawText(QRect(x + icone, topo, larguraRotulo, fm.height()), Qt::AlignCenter, rotulo);
            p.setFont(fonteNumero);
            p.drawText(QRect(0, topo + fm.height(), width(), fmNumero.height()), Qt::AlignCenter, numero);
            return;
        }
        const int total = icone + larguraRotulo + (numero.isEmpty() ? 0 : kVao + larguraNumero);
        // When the content is wider than the cell the centred start would be negative; keeping it
        // at the margin cuts the end and not the beginning.
        int x = std::max(kMargem, (width() - total) / 2);
        if (icone) {
            p.drawPixmap(x, (alto - kIcone) / 2, _icone.pixmap(kIcone, kIcone));
            x += icone;
        }
        p.setFont(fonteDoRotulo());
        p.drawText(QRect(x, 0, larguraRotulo, alto), Qt::AlignVCenter | Qt::AlignLeft, rotulo);
        x += larguraRotulo + kVao;
        if (!numero.isEmpty()) {
            p.setFont(fonteNumero);
            // On the label's baseline, as figures after a word sit.
            const int base = (alto - fm.height()) / 2 + fm.ascent();
            p.drawText(x, base, numero);
        }
    }

private:
    void _anotar() {
        setProperty("rotuloMostrado", rotuloMostrado());
        setProperty("contagemEmbaixo", _empilhada && _total > 0);
    }
    static constexpr int kMargem = 0;
    static constexpr int kAlturaDaMargem = 6;
    static constexpr int kIcone = 15;
    static constexpr int kVao = 4;
    int _larguraDoRotulo() const {
        const int icone = comIcone() ? kIcone + kVao : 0;
        // Under the label the count takes no width from it; on the same line it takes its own
        // width and the gap.
        if (_empilhada || _total <= 0) return width() - 2 * kMargem - icone;
        return width() - 2 * kMargem - icone - kVao -
               QFontMetrics(fonteDaContagem()).horizontalAdvance(contagem());
    }

    QString _rotulo;
    int _total = 0;
    QIcon _icone;
    bool _comIcone = true;
    bool _empilhada = false;
};

class BarraDeAbas : public QWidget {
public:
    using QWidget::QWidget;

    // Chooses one arrangement for the whole bar, so that tabs never mix styles: icons on one line,
    // then one line without icons, then counts below without icons.
    void ajustar() {
        QList<AbaDaBarra*> abas;
        if (QLayout* fila = layout())
            for (int i = 0; i < fila->count(); ++i)
                if (auto* b = dynamic_cast<AbaDaBarra*>(fila->itemAt(i)->widget())) abas << b;
        if (abas.isEmpty()) return;
        const QMargins m = layout()->contentsMargins();
        // A bar 300 wide with margins of 8 on both sides leaves 284, so 94 for each of three tabs.
        // A tab needing 99 with its icon and 80 without makes all three drop their icons and stay
        // on one line.
        const int cada = std::max(0, contentsRect().width() - m.left() - m.right()) / int(abas.size());
        const auto cabem = [&](bool comIcone) {
            return std::all_of(abas.cbegin(), abas.cend(),
                               [&](const AbaDaBarra* b) { return b->larguraEmLinha(comIcone) <= cada; });
        };
        const bool comIcone = cabem(true);
        const bool emLinha = comIcone || cabem(false);
        for (AbaDaBarra* b : std::as_const(abas))
            b->dispor(comIcone, !emLinha);
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QWidget::resizeEvent(evento);
        ajustar();
    }
};

// ---- The lazy list: only the rows in view exist as widgets.

class ListaPreguicosa : public QAbstractScrollArea {
public:
    explicit ListaPreguicosa(QWidget* pai) : QAbstractScrollArea(pai) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(24);
    }

    // `chave` names what a row shows: a row built before under the same non-empty name is
    // kept, wherever it moved, instead of being built again.
    void definir(int quantidade, std::function<int(int)> altura, std::function<QWidget*(int)> construir,
                 std::function<QString(int)> chave = {}) {
        // Replaces the whole content. The three functions are kept and called again while
        // scrolling, so what they read must stay valid until the next call of `definir`.
        _altura = std::move(altura);
        _construir = std::move(construir);
        _chave = std::move(chave);
        QHash<QString, QWidget*> guardadas;
        for (auto it = _construidas.cbegin(); it != _construidas.cend(); ++it) {
            // Sets aside the widgets that have a key, for `_posicionar` to place again. Rows
            // without a key, and a second row with a key already taken, cannot be told apart and
            // are thrown away.
            const QString c = _chaves.value(it.key());
            if (!c.isEmpty() && !guardadas.contains(c))
                guardadas.insert(c, it.value());
            else
                it.value()->deleteLater();
        }
        _construidas.clear();
        _chaves.clear();
        // Holds the top of each row plus the end of the last: heights 40, 28 and 40 give 0, 40,
        // 68, 108. One entry more than there are rows gives row `i` its height as the difference
        // to the next.
        _topos.resize(quantidade + 1);
        _topos[0] = 0;
        for (int i = 0; i < quantidade; ++i)
            _topos[i + 1] = _topos[i] + _altura(i);
        // Must be filled before the scroll bar is adjusted: a shorter range can move the bar's
        // value, which scrolls and calls `_posicionar` at once, and that call already looks for
        // kept rows.
        _guardadas = std::move(guardadas);
        _atualizarBarra();
        _posicionar();
        for (QWidget* w : std::as_const(_guardadas))
            w->deleteLater();
        _guardadas.clear();
    }
    int quantidade() const { return int(_topos.size()) - 1; }
    int construidas() const { return int(_construidas.size()); }
    // Rows built (not kept) since the list was made.
    int feitas() const { return _feitas; }
    // The widget of row `i`, built when needed (and scrolled into view).
    QWidget* linha(int i) {
        // Before the first `definir` the quantity is -1, so indexes are refused then too.
        if (i < 0 || i >= quantidade()) return nullptr;
        if (!_construidas.contains(i)) {
            verticalScrollBar()->setValue(_topos[i]);
            // Called even after moving the bar, because a value that does not change sends no
            // signal and so would place nothing.
            _posicionar();
        }
        return _construidas.value(i);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        _atualizarBarra();
        _posicionar();
    }
    // The base class would be asked to move the content; here the rows are given new positions
    // from the bar's value instead.
    void scrollContentsBy(int, int) override { _posicionar(); }

private:
    void _atualizarBarra() {
        const int total = _topos.isEmpty() ? 0 : _topos.last();
        // Rows adding up to 500 in a view of 300 give a range of 0 to 200. When they all fit, the
        // range is 0 and nothing scrolls.
        verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    void _posicionar() {
        // Fewer than two tops means no rows; `definir` has already emptied `_construidas` in that
        // case.
        if (_topos.size() < 2) return;
        const int topo = verticalScrollBar()->value();
        const int fim = topo + viewport()->height();
        // Leaves 6 on both sides, matching the 6 used as the left edge below.
        const int largura = viewport()->width() - 12;
        // First row whose bottom is below the top of the view.
        const auto primeira = std::upper_bound(_topos.cbegin(), _topos.cend(), topo) - _topos.cbegin() - 1;
        QSet<int> vistas;
        for (int i = int(std::max<qsizetype>(0, primeira)); i < quantidade() && _topos[i] < fim; ++i) {
            vistas.insert(i);
            QWidget* w = _construidas.value(i);
            if (!w) {
                const QString c = _chave ? _chave(i) : QString();
                // Taking the widget out of the kept ones hands it over, so the clean-up in
                // `definir` will not delete it. A key that is not there gives null, and the row is
                // built.
                w = c.isEmpty() ? nullptr : _guardadas.take(c);
                if (!w) {
                    w = _construir(i);
                    w->setParent(viewport());
                    ++_feitas;
                }
                _construidas.insert(i, w);
                if (!c.isEmpty()) _chaves.insert(i, c);
            }
            w->setGeometry(6, _topos[i] - topo, largura, _topos[i + 1] - _topos[i]);
            // Needed after building, since giving a widget a new parent hides it.
            w->show();
        }
        // Rows scrolled out of view are dropped together with their keys, which keeps the number
        // of widgets near what the view holds. They are deleted later because a row may be
        // handling the very event that led here.
        for (auto it = _construidas.begin(); it != _construidas.end();) {
            if (vistas.contains(it.key())) {
                ++it;
                continue;
            }
            it.value()->deleteLater();
            _chaves.remove(it.key());
            it = _construidas.erase(it);
        }
    }

    QList<int> _topos;
    QHash<int, QWidget*> _construidas;
    QHash<int, QString> _chaves;
    // Rows of the previous build still to be placed again, by what they show.
    QHash<QString, QWidget*> _guardadas;
    int _feitas = 0;
    std::function<int(int)> _altura;
    std::function<QWidget*(int)> _construir;
    std::function<QString(int)> _chave;
};

// ---- The drawer

namespace {

// Sets size in pixels, weight and colour on the label itself. The colour is fixed when the label
// is made, so it does not follow a later theme change.
QLabel* rotuloPequeno(const QString& texto, const QColor& cor, int tamanho, int peso, QWidget* pai) {
    QLabel* l = componentes::rotuloDeTexto(texto, pai);
    QFont f = l->font();
    f.setPixelSize(tamanho);
    f.setWeight(QFont::Weight(peso));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

QToolButton* botaoDoCabecalho(const QString& icone, const QString& dica, QWidget* pai, tema::Avisos& avisos) {
    auto* b = componentes::botaoDeIcone(icone, dica, pai, avisos);
    b->setAutoRaise(true);
    b->setIconSize(QSize(18, 18));
    b->setFixedSize(24, 24);
    // The icon keeps its size in the small button.
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; }"));
    // Reached by Tab; a click leaves no focus behind, which would look like a held button.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The work of the rows read once per build.
QString chaveDoRetrato(const Store& s) {
    // Marks the state of the project catalogue for the rows' cache key. Until the preferences are
    // loaded it is empty, so loading them gives a different key. An absent date and an empty one
    // look the same here.
    if (!s.preferenciasCarregadas()) return QString();
    const RetratoDoCatalogoDeProjetos r = s.retratoDoCatalogoDeProjetos();
    return r.conta + u'\x1f' + r.projetosEm.value_or(QString()) + u'\x1f' +
           r.projetosApagados.value_or(QString());
}

// Names and numbers need separators: without them {a: 12} and {a1: 2} would both read "a12". A
// `QMap` is walked in key order, so equal maps give equal text.
QString chaveDasContagens(const QMap<QString, int>& contagem) {
    QString k;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        k += it.key() + u'\x1f' + QString::number(it.value()) + u'\x1e';
    return k;
}

// Compares by the buffer's address and reads no item. Copies that share their data have the same
// address; a list rebuilt elsewhere has another.
quintptr identidade(const QList<Conversation>& lista) {
    return quintptr(lista.constData());
}

// Builds the menu's actions from the services. The lambdas bind to the service objects and not to
// this function's locals, so they stay valid after it returns for as long as the services live.
// The store, the database and the viewers are asked for again at each call.
AcoesDoMenuDaConversa acoesDe(const ServicosDaGaveta& servicos) {
    ListaDeConversas& lista = servicos.lista;
    const SessaoDaConta& sessao = servicos.sessaoDaConta;
    ConversaAberta& aberta = servicos.conversaAberta;
    SincroniaDaConta& sincronia = servicos.sincronia;
    AcoesDoMenuDaConversa a;
    a.contaLocal = [&sessao] { return sessao.contaDasConversas(); };
    a.geracaoDaConta = [loja = servicos.loja] { return loja().geracaoContaLocal(); };
    a.contaConectada = [&sessao] { return sessao.conta().has_value(); };
    a.email = [&sessao] {
        const auto& conta = sessao.conta();
        return conta ? conta->email : QString();
    };
    a.conversaAberta = [&aberta] {
        const auto& atual = aberta.atual();
        return atual ? atual->id : QString();
    };
    a.sincroniza = [&lista](QString id) {
        for (const Conversation& c : lista.conversas())
            if (c.id == id) return c.sincroniza;
        // An id that is not in the loaded list counts as synchronised.
        return true;
    };
    a.pastaDe = [&lista](QString id) { return lista.pastaDaConversaNaLista(id); };
    a.listada = [&lista](QString id) {
        const auto& conversas = lista.conversas();
        return std::any_of(conversas.cbegin(), conversas.cend(),
                           [&](const Conversation& c) { return c.id == id; });
    };
    a.pastas = [loja = servicos.loja] {
        const Store& s = loja();
        return s.preferenciasCarregadas() ? s.pastas() : QStringList();
    };
    a.lerConversa = [banco = servicos.banco](QString id) { return banco().getConversation(std::move(id)); };
    a.lerMensagens = [banco = servicos.banco](QString id) { return banco().listMessages(std::move(id)); };
    a.arquivar = [&lista](QString id) { return lista.definirConversaArquivada(std::move(id), true); };
    a.criarPasta = [&lista](QString nome) { return lista.criarPasta(std::move(nome)); };
    a.moverParaPasta = [&aberta](QString id, QString nome) {
        return aberta.moverParaProjeto(std::move(id), std::move(nome));
    };
    a.renomear = [&lista](QString id, QString nome) {
        return lista.renomearConversa(std::move(id), std::move(nome));
    };
    a.apagar = [&lista](QString id, bool noServidor) {
        return lista.excluirConversa(std::move(id), noServidor, QString());
    };
    a.erroDeSync = [&sincronia] { return sincronia.erroDeSincronia().value_or(QString()); };
    a.alternarSincronia = [&sincronia](QString id) { return sincronia.alternarSincronia(std::move(id)); };
    a.alternarFixada = [&lista](QString id) { return lista.alternarFixada(std::move(id)); };
    a.abrirAoLado = [&area = servicos.area](QString id) { area.abrirNoMosaico(id); };
    // A conversation leaves traces in three places: the work area, the browsers and the file
    // viewers. All three are told to let go of it.
    a.descartar = [&area = servicos.area, navegadores = servicos.navegadores,
                   visualizadores = servicos.visualizadores](QString id) {
        area.descartar(id);
        navegadores().descartar(id);
        visualizadores().descartar(id);
    };
    return a;
}

} // namespace

// Builds the fixed parts once and connects the services; rows, tabs and statuses come from
// `_montar`. `fixo` is the docked form, which has no account block, so `_menuDaConta` is tested
// before use.
ConversationDrawer::ConversationDrawer(bool fixo, bool comOcultar, ServicosDaGaveta servicos, QWidget* pai)
    : QWidget(pai), _servicos(servicos), _fixo(fixo),
      _fiacao(std::make_unique<ConversationDrawerState>(this, fixo, servicos)) {
    setObjectName(QStringLiteral("gaveta-de-conversas"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Promises Qt that the widget covers all its pixels itself; `paintEvent` keeps that by filling
    // the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(QStringLiteral("#gaveta-de-conversas { background: %1; }").arg(tema::css(c.superficie)));

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 8, 0, 0);
    coluna->setSpacing(4);

    // Header row.
    auto* cabecalho = new QHBoxLayout;
    // Tight, so the product label keeps its mode word in the narrowest drawer.
    cabecalho->setContentsMargins(10, 0, 4, 0);
    cabecalho->setSpacing(2);
    auto* icone = new QLabel(this);
    {
        QPixmap base = recursos::iconeDoApp(64).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap redondo(32, 32);
        redondo.fill(Qt::transparent);
        QPainter p(&redondo);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(0, 0, 32, 32), 9, 9);
        // The clip rounds the corners, which stay transparent from the fill above. The painter is
        // ended before the pixmap is used, because a pixmap still being painted on should not be
        // copied.
        p.setClipPath(caminho);
        p.drawPixmap(0, 0, base);
        p.end();
        icone->setPixmap(redondo);
    }
    icone->setFixedSize(32, 32);
    cabecalho->addWidget(icone);
    cabecalho->addSpacing(6);
    auto* marca = new QVBoxLayout;
    marca->setSpacing(0);
    _rotulo = new RotuloLumora(ContextoVisual::chatAgent, 15, this, _servicos.avisos);
    // Stored as the value plus one, so that a missing property, read as 0, cannot be taken for a
    // context. `_montarCabecalho` compares it the same way.
    _rotulo->setProperty("contexto", int(ContextoVisual::chatAgent) + 1);
    marca->addWidget(_rotulo);
    const QString versao = plataforma::informacaoDoPacote().versao;
    _versao = rotuloPequeno(u'v' + versao, c.naSuperficieVariante, 11, QFont::DemiBold, this);
    _versao->setObjectName(QStringLiteral("versao"));
    // Neither an empty version nor "0.0.0" is shown.
    _versao->setVisible(!versao.isEmpty() && versao != u"0.0.0");
    marca->addWidget(_versao);
    cabecalho->addLayout(marca, 1);
    cabecalho->addSpacing(4);
    _busca = botaoDoCabecalho(QStringLiteral("buscar"), idioma::t(QStringLiteral("Buscar no histórico")),
                              this, _servicos.avisos);
    connect(_busca, &QToolButton::clicked, this, &ConversationDrawer::alternarBusca);
    cabecalho->addWidget(_busca);
    _organizar = botaoDoCabecalho(QStringLiteral("organizar"),
                                  idioma::t(QStringLiteral("Organizar conversas")), this, _servicos.avisos);
    connect(_organizar, &QToolButton::clicked, this, &ConversationDrawer::_menuDeAgrupamento);
    cabecalho->addWidget(_organizar);
    if (comOcultar) {
        auto* ocultar =
            botaoDoCabecalho(QStringLiteral("ocultarLateral"), idioma::t(QStringLiteral("Ocultar conversas")),
                             this, _servicos.avisos);
        connect(ocultar, &QToolButton::clicked, this, &ConversationDrawer::ocultar);
        cabecalho->addWidget(ocultar);
    }
    coluna->addLayout(cabecalho);

    // "Novo chat".
    auto* novo = new QPushButton(idioma::t(QStringLiteral("Novo chat")), this);
    novo->setObjectName(QStringLiteral("novo-chat"));
    novo->setIcon(recursos::iconeDaInterface(QStringLiteral("novo"), c.primaria));
    novo->setIconSize(QSize(18, 18));
    novo->setFlat(true);
    novo->setCursor(Qt::PointingHandCursor);
    novo->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; text-align: left; padding: 7px 12px; border: none;"
                       " border-radius: 10px; font-weight: 600; }"
                       "QPushButton:hover { background: %2; }")
            .arg(tema::css(c.primaria), tema::css(c.hover)));
    connect(novo, &QPushButton::clicked, this, [this] {
        _fechar();
        // The tab is set before the chat is created, so the rebuild that follows already starts
        // from Chats.
        _abaAtual = abaChats;
        _servicos.conversaAberta.novoChat();
    });
    auto* margemDoNovo = new QHBoxLayout;
    margemDoNovo->setContentsMargins(6, 0, 6, 0);
    margemDoNovo->addWidget(novo);
    coluna->addLayout(margemDoNovo);
    // The person's companions, right under it.
    coluna->addWidget(new ItensDasSinapses({}, this));

    // Search field (shown while searching).
    _campoDeBusca = new QLineEdit(this);
    _campoDeBusca->setObjectName(QStringLiteral("campo-de-busca"));
    _campoDeBusca->setPlaceholderText(idioma::t(QStringLiteral("Buscar no histórico")));
    _campoDeBusca->addAction(recursos::iconeDaInterface(QStringLiteral("buscar"), c.naSuperficieVariante),
                             QLineEdit::LeadingPosition);
    _campoDeBusca->setClearButtonEnabled(true);
    _campoDeBusca->setVisible(false);
    // The list's search runs asynchronously, but the shared rooms are filtered here from the
    // field's text, so the rows are rebuilt at once as well.
    connect(_campoDeBusca, &QLineEdit::textChanged, this, [this](const QString& texto) {
        assincrono::soltar(_servicos.lista.buscar(texto), QStringLiteral("[gaveta] busca: "));
        _montar();
    });
    auto* margemDaBusca = new QHBoxLayout;
    margemDaBusca->setContentsMargins(10, 0, 10, 0);
    margemDaBusca->addWidget(_campoDeBusca);
    coluna->addLayout(margemDaBusca);

    coluna->addWidget(componentes::divisor(this));

    _sincronia = rotuloPequeno(QString(), c.naSuperficieVariante, 11, QFont::Normal, this);
    _sincronia->setObjectName(QStringLiteral("sincronia"));
    _sincronia->setContentsMargins(14, 0, 10, 0);
    _sincronia->setVisible(false);
    coluna->addWidget(_sincronia);

    _barraDeAbas = new BarraDeAbas(this);
    _barraDeAbas->setObjectName(QStringLiteral("barra-de-abas"));
    // A layout made with a widget as parent installs itself on it and belongs to it, so no pointer
    // is kept.
    new QHBoxLayout(_barraDeAbas);
    _barraDeAbas->layout()->setContentsMargins(8, 0, 8, 0);
    _barraDeAbas->layout()->setSpacing(0);
    _barraDeAbas->setVisible(false);
    coluna->addWidget(_barraDeAbas);
    _acoesDaAba = new QWidget(this);
    _acoesDaAba->setObjectName(QStringLiteral("acoes-da-aba"));
    _acoesDaAba->setVisible(false);
    coluna->addWidget(_acoesDaAba);

    _lista = new ListaPreguicosa(this);
    _lista->setObjectName(QStringLiteral("lista-de-conversas"));
    coluna->addWidget(_lista, 1);
    _vazia = rotuloPequeno(QString(), c.naSuperficieVariante, 13, QFont::Normal, this);
    _vazia->setAlignment(Qt::AlignCenter);
    _vazia->setObjectName(QStringLiteral("lista-vazia"));
    _vazia->setVisible(false);
    // Has the same stretch as the list: `_montarLista` shows one of the two, and that one fills
    // the space.
    coluna->addWidget(_vazia, 1);

    // The sliding drawer carries the account block; the docked one has the rail's footer.
    if (!_fixo) {
        auto* divisor = new QFrame(this);
        divisor->setObjectName(QStringLiteral("divisor-da-conta"));
        divisor->setFixedHeight(1);
        divisor->setStyleSheet(QStringLiteral("background: %1;").arg(tema::css(c.divisor)));
        coluna->addWidget(divisor);
        _menuDaConta = new MenuDaConta(menu_da_conta::paginasDoSistema(), _servicos.sessaoDaConta,
                                       _servicos.provedores, this);
        connect(_menuDaConta, &MenuDaConta::escolheu, this, &ConversationDrawer::_fechar);
        coluna->addWidget(_menuDaConta);
    }

    // The rows, the header and the account block follow the services they show.
    connect(&_servicos.lista, &ListaDeConversas::mudou, this, &ConversationDrawer::_montar);
    // These signals may come many times a second during a turn. `_montar` can bear that because
    // `_montarLista` compares a signature before touching the rows.
    connect(&_servicos.sincronia, &SincroniaDaConta::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.conversaAberta, &ConversaAberta::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.sessaoDaConta, &SessaoDaConta::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.ajustes, &AjustesDaConversa::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.motor, &MotorDoTurno::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.sessoes, &SessoesDoTurno::mudou, this, &ConversationDrawer::_montar);
    // The open conversation's row is marked only while no screen covers the chat: opening
    // or closing one (Settings, the library) marks it again.
    connect(&_servicos.telas, &TelasNoLayout::mudou, this, &ConversationDrawer::_montar);
    if (_menuDaConta) connect(&_servicos.provedores, &Provedores::mudou, this, &ConversationDrawer::_montar);
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        setStyleSheet(QStringLiteral("#gaveta-de-conversas { background: %1; }")
                          .arg(tema::css(tema::atual().cores().superficie)));
        // The signature knows dark or light but not the colours, so it is cleared to have the list
        // defined again when just the colours change.
        _assinaturaDasLinhas.clear();
        _montar();
    });
    connect(&_servicos.caixa, &CaixaDaEquipe::mudou, this, [this] {
        // Counted even while the drawer is hidden: the number is part of the rows' key, so the
        // next build will not use rows made before the change.
        ++_revisaoDaCaixa;
        if (isVisible()) _montar();
    });
    // The wiring's changes (connections, tasks, projects) are not in the rows' signature.
    connect(_fiacao.get(), &ConversationDrawerState::reconstruir, this, [this] {
        _assinaturaDasLinhas.clear();
        _montar();
    });
    // Called after the connections, so that a rebuild it asks for is heard. The first build then
    // shows what is already loaded.
    _fiacao->initState();
    _montar();
}

ConversationDrawer::~ConversationDrawer() {
    // The list goes back to every conversation once no tab filters it.
    assincrono::soltar(_servicos.lista.filtrarLista(std::nullopt), QStringLiteral("[gaveta] filtro: "));
}

// ---- Tabs

bool ConversationDrawer::temAbas() const {
    // Tabs need the tab style, some grouping and more than one tab. The last test also refreshes
    // `_projetosLocais` and `_projetosRemotos`, hence the cast; without the tab style it is not
    // reached and those sets keep their earlier content.
    ListaDeConversas& lista = _servicos.lista;
    return lista.estiloLista() == u"abas" && lista.agrupamento() != models::Agrupamento::nenhum &&
           const_cast<ConversationDrawer*>(this)->abasDaLista().size() > 1;
}

// Gives the tabs with their totals. The calculation also fills the two project sets, which the
// filter and the rows read, so it has to have run before they are used.
QList<AbaDaGaveta> ConversationDrawer::abasDaLista() {
    ListaDeConversas& lista = _servicos.lista;
    const Store& s = _servicos.loja();
    const QStringList pastas = s.preferenciasCarregadas() ? s.pastas() : QStringList();
    const QList<Projeto> recentes = _servicos.projetos.recentes();
    QStringList nomesRecentes;
    // A project that turns remote under the same name must change the key, so "srv" becomes
    // "srv@ssh". The names are joined with a null character, which keeps {a, b} apart from {ab}.
    for (const Projeto& p : recentes)
        nomesRecentes << p.nome + (p.remoto() ? QStringLiteral("@ssh") : QString());
    const ConversationDrawerState::Assinatura chave{nomesRecentes.join(QChar(0)), pastas.join(QChar(0)),
                                                    lista.chatsSoltos(), Idioma::codigo()};
    return _fiacao->abas.obter(lista.contagemPorProjeto(), chave, [&] {
        const AbasCalculadas r =
            calcularAbas({pastas, recentes, lista.contagemPorProjeto(), lista.chatsSoltos()});
        _projetosLocais = r.locais;
        _projetosRemotos = r.remotos;
        return r.abas;
    });
}

// Falls back to the first tab when the current type is not among them.
int ConversationDrawer::indiceDaAba() {
    const QList<AbaDaGaveta> abas = abasDaLista();
    for (int i = 0; i < abas.size(); ++i)
        if (abas[i].tipo == _abaAtual) return i;
    return 0;
}

// An empty list of tabs counts as Chats, so callers get a usable type in any case.
int ConversationDrawer::tipoDaAbaAtual() {
    const QList<AbaDaGaveta> abas = abasDaLista();
    return abas.isEmpty() ? abaChats : abas.value(indiceDaAba()).tipo;
}

// Ignores an index that no longer exists. The rows are rebuilt first with what is loaded; the read
// with the new filter follows, after the tab type it depends on has been set.
void ConversationDrawer::irParaAba(int indice) {
    const QList<AbaDaGaveta> abas = abasDaLista();
    if (indice < 0 || indice >= abas.size()) return;
    _abaAtual = abas[indice].tipo;
    _montar();
    assincrono::soltar(_servicos.lista.filtrarLista(filtroDaAba()), QStringLiteral("[gaveta] aba: "));
}

std::optional<FiltroDaLista> ConversationDrawer::filtroDaAba() {
    // Evaluated first because it brings the two project sets up to date before they are passed on
    // below.
    const bool abas = temAbas();
    return conversation_drawer::filtroDaAba(abas, abas ? tipoDaAbaAtual() : abaChats, _projetosLocais,
                                            _projetosRemotos);
}

// ---- Rows

int ConversationDrawer::quantosArquivados() {
    ListaDeConversas& lista = _servicos.lista;
    // A set, because an archived project can turn up both among the recent ones and in the counts
    // and must count once. The second loop finds folders removed from the list that still have
    // chats.
    QSet<QString> nomes;
    for (const Projeto& p : _servicos.projetos.recentes())
        if (lista.projetoEstaArquivado(p)) nomes.insert(p.nome);
    for (auto it = lista.contagemPorProjeto().cbegin(); it != lista.contagemPorProjeto().cend(); ++it)
        if (!it.key().isEmpty() && lista.projetoRemovidoDaLista(it.key())) nomes.insert(it.key());
    return int(nomes.size());
}

QList<LinhaDaGaveta> ConversationDrawer::linhasParaMostrar() {
    ListaDeConversas& lista = _servicos.lista;
    // Without tabs `a` is -1, which `calcularLinhas` reads as "show every type".
    const bool abas = temAbas();
    const int a = abas ? tipoDaAbaAtual() : -1;
    // Lists what the rows depend on besides the grouped list itself. Anything new that changes the
    // rows has to be added, or old rows would go on being shown. The per-group limits are covered
    // by `_revisaoDasLinhas`, which is why each change of a limit raises it.
    const ConversationDrawerState::Assinatura chave{
        a,
        _revisaoDasLinhas,
        _mostrarArquivados,
        _arquivadosRecolhidos,
        _campoDeBusca->text(),
        QVariant::fromValue(identidade(lista.conversas())),
        lista.estiloLista(),
        chaveDoRetrato(_servicos.loja()),
        chaveDasContagens(lista.contagemPorProjeto()),
        Idioma::codigo(),
        _servicos.sessoes.conversaTransmitindoId().value_or(QString()),
        _revisaoDaCaixa};
    return _fiacao->linhas.obter(lista.linhas(), chave, [&] {
        EntradasDasLinhas entradas;
        entradas.agrupadas = lista.linhas();
        entradas.carregadas = lista.conversas();
        entradas.aba = a;
        entradas.limitePorGrupo = _limitePorGrupo;
        entradas.mostrarArquivados = _mostrarArquivados;
        entradas.arquivadosRecolhidos = _arquivadosRecolhidos;
        entradas.quantosArquivados = quantosArquivados();
        // A folder removed by name is archived even when no project goes by that name any more;
        // otherwise the project has to be found first.
        entradas.pastaArquivada = [&lista, &projetos = _servicos.projetos](const QString& nome) {
            if (lista.projetoRemovidoDaLista(nome)) return true;
            const auto p = projetos.porNome(nome);
            return p && lista.projetoEstaArquivado(*p);
        };
        const QList<Projeto> recentes = _servicos.projetos.recentes();
        // A folder that is not among the recent projects is treated as local, in line with
        // `tipoDaConversaNaLista`.
        entradas.tipoDaPasta = [recentes](const QString& nome) {
            for (const Projeto& p : recentes)
                if (p.nome == nome) return p.remoto() ? abaRemoto : abaLocal;
            return abaLocal;
        };
        // Copied into the lambda. In the single list this set may be old, which does no harm, as
        // types are not compared there.
        const QSet<QString> remotos = _projetosRemotos;
        entradas.tipoDaConversa = [remotos](const Conversation& c) {
            return tipoDaConversaNaLista(c.projeto, remotos);
        };
        const QList<LinhaDaGaveta> linhas = calcularLinhas(entradas);
        // The shared rooms join the chats only where every conversation is shown.
        QList<ConversaDaCaixa> salas;
        if (a < 0 || a == abaChats) {
            // The ids already in the list are handed to the inbox along with the request, so that
            // it knows which conversations have a row.
            QSet<QString> listadas;
            for (const Conversation& c : lista.conversas())
                listadas.insert(c.id);
            salas = salasDaBusca(_servicos.caixa.compartilhadasParaChats(listadas), _campoDeBusca->text());
        }
        return mesclarSalas(linhas, salas, [this](const Conversation& c) { return _atividadeDe(c); });
    });
}

// The moment used to order conversations among the rooms: the latest of the conversation's own
// update, its shared room's activity (seconds turned into milliseconds) and, while it is
// streaming, now. A streaming conversation thus ranks as the most recent.
qint64 ConversationDrawer::_atividadeDe(const Conversation& conversa) const {
    qint64 r = conversa.updatedAt;
    if (const std::optional<ConversaDaCaixa> sala = _servicos.caixa.compartilhadaDe(conversa.id))
        r = std::max(r, sala->atividade() * 1000);
    if (_servicos.sessoes.conversaTransmitindoId() == conversa.id) r = std::max(r, relogio::agoraMs());
    return r;
}

// Offers "load more" only when this tab still lacks rows. The list may have more pages while the
// tab is complete: with 3 of 3 remote chats loaded the button stays away, with 50 of 120 it
// appears.
bool ConversationDrawer::comCarregarMais() {
    ListaDeConversas& lista = _servicos.lista;
    if (!lista.temMaisConversas()) return false;
    const bool abas = temAbas();
    const int a = abas ? tipoDaAbaAtual() : -1;
    QStringList remotos(_projetosRemotos.cbegin(), _projetosRemotos.cend());
    // A `QSet` has no stable order, so the names are sorted to give equal sets equal keys.
    remotos.sort();
    const QList<int> contagem = _fiacao->contagens.obter(lista.linhas(), {a, remotos.join(QChar(0))}, [&] {
        return QList<int>{contarLinhasDeConversa(lista.linhas(), a, _projetosRemotos)};
    });
    // With tabs the goal is the total of the tab shown; without them it is the sum of the whole
    // count map.
    int total = 0;
    if (abas) {
        total = abasDaLista().value(indiceDaAba()).total;
    } else {
        for (int n : std::as_const(lista.contagemPorProjeto()))
            total += n;
    }
    return contagem.value(0) < total;
}

// Answers a folder's "more" row. With a limit of 5 and 8 chats loaded, raising the limit is
// enough; with all 5 shown, the rest must be read first. A group that is not a folder has nothing
// further to read, so nothing happens.
void ConversationDrawer::tocarMaisDaPasta(const QString& grupo) {
    ListaDeConversas& lista = _servicos.lista;
    const int limite = _limitePorGrupo.value(grupo, limiteInicialPorGrupo);
    // For a folder the loaded conversations are counted, because its header announces those not
    // loaded as well. For other groups the header's count is used.
    int carregadas = 0;
    if (grupoEhPasta(grupo)) {
        for (const Conversation& c : std::as_const(lista.conversas()))
            if (QStringLiteral("p:") + c.projeto == grupo) ++carregadas;
    } else {
        for (const models::LinhaDaLista& l : std::as_const(lista.linhas()))
            if (const auto* cab = std::get_if<models::CabecalhoDeGrupo>(&l); cab && cab->chave == grupo)
                carregadas = cab->quantidade;
    }
    if (carregadas > limite) {
        _limitePorGrupo.insert(grupo, limite + passoPorGrupo);
        // The limits are not in the rows' key themselves; without this step the old rows would be
        // returned.
        ++_revisaoDasLinhas;
        _montar();
        return;
    }
    // Every loaded row is shown: the rest of the folder is read into the list, where it
    // stays (a folder filter would be undone by the tabs' filter at the next build).
    if (grupoEhPasta(grupo)) {
        // Raised here too, otherwise the rows about to be read would arrive and be held back by
        // the old limit.
        _limitePorGrupo.insert(grupo, limite + passoPorGrupo);
        ++_revisaoDasLinhas;
        assincrono::soltar(lista.completarPasta(grupo), QStringLiteral("[gaveta] pasta: "));
    }
}

void ConversationDrawer::alternarMostrarArquivados() {
    _mostrarArquivados = !_mostrarArquivados;
    // Turning archived folders on shows them expanded, whatever state they were left in.
    _arquivadosRecolhidos = false;
    _montar();
}

void ConversationDrawer::alternarBusca() {
    // Opening the search just shows the field; the rows change when text is typed. Closing it
    // undoes the search and rebuilds once.
    _buscando = !_buscando;
    _campoDeBusca->setVisible(_buscando);
    const tema::Cores& c = tema::atual().cores();
    _busca->setIcon(
        recursos::iconeDaInterface(_buscando ? QStringLiteral("buscarDesligado") : QStringLiteral("buscar"),
                                   _buscando ? c.primaria : c.naSuperficieVariante));
    if (_buscando) {
        _campoDeBusca->setFocus();
        return;
    }
    // Closing the search empties the field and the central state's search.
    const bool tinhaTexto = !_campoDeBusca->text().isEmpty();
    // With signals on, clearing the field would run the `textChanged` handler and start a search
    // and a build of its own besides those below.
    _campoDeBusca->blockSignals(true);
    _campoDeBusca->clear();
    _campoDeBusca->blockSignals(false);
    // The list's own search is checked too, since it can still hold a text when the field is
    // already empty.
    if (tinhaTexto || !_servicos.lista.busca().isEmpty())
        assincrono::soltar(_servicos.lista.buscar(QString()), QStringLiteral("[gaveta] busca: "));
    _montar();
}

int ConversationDrawer::linhasConstruidas() const {
    return _lista->construidas();
}

int ConversationDrawer::linhasFeitas() const {
    return _lista->feitas();
}

QWidget* ConversationDrawer::linha(int indice) {
    return _lista->linha(indice);
}

// ---- Building

bool ConversationDrawer::event(QEvent* e) {
    // The base class handles the event first, and its answer is returned unchanged after the
    // background has been looked after.
    const bool r = QWidget::event(e);
    tema::manterOpaco(this, e);
    return r;
}

void ConversationDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Docked beside the page the drawer shows the page's colour, which the palette holds; as
    // the overlay drawer its sheet paints its own over it.
    p.fillRect(rect(), palette().brush(QPalette::Window));
    tema::pintarFundoDaFolha(this, p);
}

// The one way to refresh the drawer. The order matters: `_status` and `_resumos` are read by the
// rows and their signature, and `_seguirConversa` may change the tab that `_montarCabecalho` and
// `_montarLista` then work with.
void ConversationDrawer::_montar() {
    VigiaDeTravamento::marcar(QStringLiteral("lateral:montar"));
    ListaDeConversas& lista = _servicos.lista;
    // The tasks' work belongs to one owner. When the owner key changes it is read again before the
    // statuses below use it, so that the former account's work does not mark the new one's rows.
    if (_fiacao->contaDasLinhas != _servicos.sessaoDaConta.contaDasConversas()) {
        _fiacao->contaDasLinhas = _servicos.sessaoDaConta.contaDasConversas();
        _fiacao->trabalho = lista.trabalhoDeTarefasNaLista();
    }
    const ListaDeConversas::TrabalhoPorConversa trabalho =
        lista.trabalhoDasConversasNaLista(_fiacao->trabalho);
    const QSet<QString> precisam =
        status_na_lista::conversasQuePrecisamDeVoce(_servicos.tarefas, _servicos.missoes);
    StatusDasConversas& status = _servicos.status;
    // When `observar` reports a change, the signal goes out in the next turn of the event loop, so
    // that its receivers do not run in the middle of this build. With the statuses as context, it
    // is dropped if they are gone by then.
    const std::optional<QString> aberta = _servicos.conversaAberta.idAberto();
    // A mark this observation changed reaches the statuses' other readers (the icon's unread
    // badge) too: the watch's own recomputation will find nothing left to announce.
    if (status.observar(trabalho, aberta, precisam))
        QTimer::singleShot(0, &status, [&status] { Q_EMIT status.mudou(); });
    // Read after the observation, which may just have changed a mark.
    _status = status.todos(trabalho, precisam);
    _resumos.clear();
    for (const auto& [pasta, resumo] : status_na_lista::resumoPorPasta(
             _status, trabalho, [&lista](const QString& id) { return lista.pastaDaConversaNaLista(id); }))
        _resumos.insert(pasta, resumo);

    _seguirConversa();
    _montarCabecalho();
    _montarLista();
    if (_menuDaConta) _menuDaConta->reconstruir();
}

void ConversationDrawer::_montarCabecalho() {
    const AjustesDaConversa& ajustes = _servicos.ajustes;
    // The first match wins: the support mode goes before the open conversation's code mode, and
    // the plain chat is what remains.
    const ContextoVisual contexto = ajustes.zu() ? ContextoVisual::zuSuporte
                                    : ajustes.modoCodigoDe(_servicos.conversaAberta.atual())
                                        ? ContextoVisual::vibeCoding
                                        : ContextoVisual::chatAgent;
    if (_rotulo->property("contexto").toInt() != int(contexto) + 1) {
        auto* novo = new RotuloLumora(contexto, 15, this, _servicos.avisos);
        novo->setProperty("contexto", int(contexto) + 1);
        // Changing the context replaces the label. `replaceWidget` also searches nested layouts
        // and returns the old layout item, which the caller must delete; the old label itself is
        // still alive and is deleted separately.
        delete _rotulo->parentWidget()->layout()->replaceWidget(_rotulo, novo);
        delete _rotulo;
        _rotulo = novo;
    }
    // The account history's synchronisation, shown as written.
    const SincroniaDaConta& sincronia = _servicos.sincronia;
    if (sincronia.sincronizando()) {
        // Three stages: with no pages and no conversations yet it is connecting; with 12
        // conversations brought in it reads "baixando histórico... 12"; with none so far but 3 of
        // 8 pages looked at it reads "conferindo histórico... 3/8".
        QString t;
        if (sincronia.paginasASincronizar() <= 0 && sincronia.conversasSincronizadas() <= 0)
            t = QStringLiteral("conectando histórico...");
        else if (sincronia.conversasSincronizadas() > 0)
            t = QStringLiteral("baixando histórico... ") +
                QString::number(sincronia.conversasSincronizadas());
        else
            t = QStringLiteral("conferindo histórico... ") +
                QString::number(sincronia.paginasSincronizadas()) + u'/' +
                QString::number(sincronia.paginasASincronizar());
        _sincronia->setText(t);
    }
    _sincronia->setVisible(sincronia.sincronizando());
}

void ConversationDrawer::_seguirConversa() {
    ListaDeConversas& lista = _servicos.lista;
    const ConversaAberta& conversaAberta = _servicos.conversaAberta;
    const QString aberta = conversaAberta.idAberto().value_or(QString());
    const QString estilo = lista.estiloLista();
    // Compared before the two remembered values are replaced. It is true for the one build after
    // the open conversation or the list style changed, and that build alone may move the tab.
    const bool mudou = aberta != _conversaSeguida || estilo != _estiloSeguido;
    _conversaSeguida = aberta;
    _estiloSeguido = estilo;
    if (temAbas()) {
        QList<int> tipos;
        for (const AbaDaGaveta& a : abasDaLista())
            tipos << a.tipo;
        // Stays without a value when no conversation is open, so a new chat leaves the tab as it
        // is.
        std::optional<int> tipoDaAberta;
        if (conversaAberta.atual())
            tipoDaAberta = tipoDaConversaNaLista(conversaAberta.atual()->projeto, _projetosRemotos);
        _abaAtual = tipoDeAbaParaContexto(mudou, tipoDaAberta, tipos, _abaAtual);
    }
    // After this frame, the list follows the tab shown (a filter already published costs nothing).
    if (_filtroAgendado) return;
    // Several builds in one turn of the event loop share one request. The filter is worked out
    // when the timer fires, so it belongs to the last tab chosen.
    _filtroAgendado = true;
    QTimer::singleShot(0, this, [this] {
        _filtroAgendado = false;
        assincrono::soltar(_servicos.lista.filtrarLista(filtroDaAba()), QStringLiteral("[gaveta] filtro: "));
    });
}

void ConversationDrawer::_montarLista() {
    ListaDeConversas& listaDeConversas = _servicos.lista;
    const tema::Cores& c = tema::atual().cores();

    // Tabs.
    const bool abas = temAbas();
    // The bar is emptied and filled again at each build, which brings totals, language and colours
    // up to date without comparing them.
    _barraDeAbas->setVisible(abas);
    if (abas) {
        QLayout* fila = _barraDeAbas->layout();
        while (QLayoutItem* item = fila->takeAt(0)) {
            // Later: the button pressed may be the one that asked for this rebuild.
            if (QWidget* w = item->widget()) {
                // Hidden at once, because deletion waits for the event loop and the old button
                // would be seen under the new ones until then.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        const QList<AbaDaGaveta> lista = abasDaLista();
        const int atual = indiceDaAba();
        for (int i = 0; i < lista.size(); ++i) {
            const AbaDaGaveta& a = lista[i];
            const bool marcada = i == atual;
            const QIcon icone =
                a.tipo == abaChats
                    ? QIcon()
                    : recursos::iconeDaInterface(a.tipo == abaLocal ? QStringLiteral("terminal")
                                                                    : QStringLiteral("servidor"),
                                                 marcada ? c.primaria : c.naSuperficieVariante);
            auto* b = new AbaDaBarra(a.rotulo, a.total, icone, marcada, _barraDeAbas);
            b->setObjectName(QStringLiteral("aba-%1").arg(a.tipo));
            connect(b, &QPushButton::clicked, this, [this, i] { irParaAba(i); });
            // The cast holds because the constructor installed a horizontal box layout. The equal
            // stretch shares the width evenly.
            static_cast<QBoxLayout*>(fila)->addWidget(b, 1);
        }
        // New cells in a bar of unchanged size bring no resize event, so the arrangement is chosen
        // here.
        static_cast<BarraDeAbas*>(_barraDeAbas)->ajustar();
    }
    // Without tabs the type passed is Chats, for which the row of actions is hidden.
    _montarAcoesDaAba(abas && indiceDaAba() < abasDaLista().size() ? abasDaLista()[indiceDaAba()].tipo
                                                                   : abaChats);

    // A person whose only chats are rooms shared with them still has a list.
    const bool temLista =
        !listaDeConversas.conversas().isEmpty() || !_servicos.caixa.compartilhadasParaChats({}).isEmpty();
    _lista->setVisible(temLista);
    _vazia->setVisible(!temLista);
    if (!temLista) {
        // "buscando suas conversas..." is shown as written. A search that finds nothing
        // says so: the conversations are there, the text matched none of them.
        _vazia->setText(_servicos.sincronia.sincronizando() ? QStringLiteral("buscando suas conversas...")
                        : !listaDeConversas.busca().trimmed().isEmpty()
                            ? idioma::t(QStringLiteral("Nenhuma conversa encontrada."))
                            : idioma::t(QStringLiteral("Nenhuma conversa ainda.")));
        _linhas.clear();
        // Emptied along with the rows, so that the next list that has something to show is built
        // even if its signature were to match the last one.
        _assinaturaDasLinhas.clear();
        _lista->definir(0, {}, {});
        return;
    }
    _linhas = linhasParaMostrar();
    // Set together with `_linhas` before the list is defined: it decides whether there is one row
    // beyond the end of `_linhas`.
    _carregarMais = comCarregarMais();
    // The rows are built again only when something they show changed: a turn notifies many
    // times a second without touching the list.
    QString assinatura =
        QString::number(quintptr(_linhas.constData())) + u'|' + QString::number(_linhas.size()) + u'|' +
        (_servicos.conversaAberta.idAberto().value_or(QString())) + u'|' +
        QString::number(relogio::agoraMs() / 60'000) + u'|' + QString::number(_carregarMais) + u'|' +
        QString::number(_servicos.telas.ativo()) + u'|' + QString::number(tema::atual().escuro()) + u'|' +
        QString::number(listaDeConversas.chatsSoltos()) + u'|' +
        QString::number(int(listaDeConversas.agrupamento()));
    // Statuses and folder summaries change without the rows changing, so they have to be part of
    // the signature to be drawn. The minute counted above does the same for ages such as "5 min".
    for (auto it = _status.cbegin(); it != _status.cend(); ++it)
        assinatura += it.key() + QString::number(int(it.value()));
    for (auto it = _resumos.cbegin(); it != _resumos.cend(); ++it)
        assinatura += it.key() + QString::number(it->rodando) + QString::number(int(it->status));
    if (assinatura == _assinaturaDasLinhas) return;
    _assinaturaDasLinhas = assinatura;
    // The "load more" button is an extra row whose index equals the size of `_linhas`; the height,
    // key and widget functions all treat that index apart.
    const int total = int(_linhas.size()) + (_carregarMais ? 1 : 0);
    // Defining the list changes the bar's range, which can move its value. Setting it back keeps
    // the place, and the bar limits it if the list became shorter.
    const int posicao = _lista->verticalScrollBar()->value();
    _lista->definir(
        total, [this](int i) { return _alturaDaLinha(i); }, [this](int i) { return _construirLinha(i); },
        [this](int i) { return _chaveDaLinha(i); });
    _lista->verticalScrollBar()->setValue(posicao);
}

// The widget is stretched to exactly this height, so the values must fit what `_construirLinha`
// makes for the same row. The index past the end is the "load more" button.
int ConversationDrawer::_alturaDaLinha(int i) const {
    if (i >= _linhas.size()) return 40;
    const LinhaDaGaveta& l = _linhas[i];
    if (std::holds_alternative<models::LinhaDeConversa>(l) ||
        std::holds_alternative<LinhaDeSalaCompartilhada>(l))
        return linhas_da_gaveta::alturaDaLinha;
    if (const auto* cab = std::get_if<models::CabecalhoDeGrupo>(&l)) {
        // A folder whose place is missing or removed carries a second line.
        if (!grupoEhPasta(cab->chave)) return linhas_da_gaveta::alturaDoCabecalho;
        // Skips the two characters of the folder prefix: "p:site" gives "site".
        const QString nome = cab->chave.mid(2);
        const auto p = _servicos.projetos.porNome(nome);
        const bool ausente = p && p->pastaEstado && p->pastaEstado->ausenteDesde;
        return ausente || _servicos.lista.projetoRemovidoDaLista(nome) ? 40
                                                                       : linhas_da_gaveta::alturaDoCabecalho;
    }
    // Four pixels of margin above and four below, as set in `_construirLinha`, leave one for the
    // line.
    if (std::holds_alternative<FimDasFixadas>(l)) return 9;
    if (std::holds_alternative<CabecalhoDosArquivados>(l)) return linhas_da_gaveta::alturaDoCabecalho;
    return 28;
}

// Makes the widget for one row without a parent; the list gives it its parent, place and height.
// Rows that change something act through the services or rebuild the drawer, not on the widget
// itself.
QWidget* ConversationDrawer::_construirLinha(int i) {
    const tema::Cores& c = tema::atual().cores();
    if (i >= _linhas.size()) {
        auto* b = new QPushButton(idioma::t(QStringLiteral("Carregar mais")) + QStringLiteral(" 50"));
        b->setObjectName(QStringLiteral("carregar-mais"));
        b->setIcon(recursos::iconeDaInterface(QStringLiteral("expandir"), c.primaria));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; }").arg(tema::css(c.primaria)));
        connect(b, &QPushButton::clicked, this, [&lista = _servicos.lista] {
            assincrono::soltar(lista.carregarMais(), QStringLiteral("[gaveta] mais: "));
        });
        return b;
    }
    // A copy, so the pointers taken from it below do not depend on `_linhas` staying as it is.
    const LinhaDaGaveta linha = _linhas[i];
    if (const auto* cab = std::get_if<models::CabecalhoDeGrupo>(&linha)) return _construirCabecalho(*cab);
    if (const auto* conversa = std::get_if<models::LinhaDeConversa>(&linha))
        return _construirConversa(conversa->conversa);
    if (const auto* sala = std::get_if<LinhaDeSalaCompartilhada>(&linha)) return _construirSala(sala->sala);
    if (const auto* mais = std::get_if<MaisDaPasta>(&linha)) {
        // Shows how many rows the next press brings: with 25 hidden and a step of 10 it reads 10,
        // with 4 hidden it reads 4.
        auto* b = new QPushButton(idioma::t(QStringLiteral("mais")) + u' ' +
                                  QString::number(std::min(mais->restantes, passoPorGrupo)));
        b->setObjectName(QStringLiteral("mais-") + mais->grupo);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding-left: 20px;"
                           " font-size: 12px; }")
                .arg(tema::css(c.primaria)));
        const QString grupo = mais->grupo;
        connect(b, &QPushButton::clicked, this, [this, grupo] { tocarMaisDaPasta(grupo); });
        return b;
    }
    if (const auto* arq = std::get_if<CabecalhoDosArquivados>(&linha)) {
        auto* w = new LinhaDosArquivados(arq->quantidade, _arquivadosRecolhidos);
        connect(w, &LinhaDosArquivados::tocar, this, [this] {
            // This flag is part of the rows' key, so the rebuild that follows computes the rows
            // again.
            _arquivadosRecolhidos = !_arquivadosRecolhidos;
            _montar();
        });
        return w;
    }
    if (std::holds_alternative<InicioDosChats>(linha)) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("separador-dos-chats-soltos"));
        auto* fila = new QHBoxLayout(w);
        fila->setContentsMargins(8, 6, 6, 0);
        fila->setSpacing(6);
        fila->addWidget(rotuloPequeno(idioma::t(QStringLiteral("Chats")), c.naSuperficieVariante, 11,
                                      QFont::DemiBold, w));
        // The pinned loose chats are listed under "Fixadas", not here: the count leaves them out.
        // Pinned conversations come first in every page, so the loaded ones are all of them.
        int soltas = _servicos.lista.chatsSoltos();
        for (const Conversation& conversa : _servicos.lista.conversas())
            if (conversa.pinned && conversa.projeto.isEmpty()) --soltas;
        if (soltas > 0) {
            QLabel* quantas =
                rotuloPequeno(QString::number(soltas), c.naSuperficieVariante, 11, QFont::Normal, w);
            quantas->setObjectName(QStringLiteral("quantidade-dos-chats"));
            fila->addWidget(quantas);
        }
        auto* linhaFina = new QFrame(w);
        linhaFina->setFixedHeight(1);
        linhaFina->setStyleSheet(QStringLiteral("background: %1;").arg(tema::css(c.divisor)));
        fila->addWidget(linhaFina, 1, Qt::AlignVCenter);
        return w;
    }
    // What is left after all the tests above is the line that ends the pinned chats.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("divisor-de-fixadas"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(10, 4, 10, 4);
    v->addWidget(componentes::divisor(w));
    return w;
}

// Tells whether this computer may connect the project by itself. A project hosted in the cloud is
// not; one without a recorded owner counts as belonging here.
bool ConversationDrawer::_desteAparelho(const Projeto& projeto) const {
    if (projeto::hospedadoNaNuvem(projeto)) return false;
    return projeto.dono.isEmpty() || projeto.dono == Projetos::esteAparelho();
}

// Gathers what a group's header shows and connects its actions. Folders accept dropped
// conversations and have a menu and a new-chat button; date groups just fold and unfold.
QWidget* ConversationDrawer::_construirCabecalho(const models::CabecalhoDeGrupo& cabecalho) {
    ListaDeConversas& lista = _servicos.lista;
    const QString chave = cabecalho.chave;
    const bool ehPasta = grupoEhPasta(chave);
    const QString nome = ehPasta ? chave.mid(2) : QString();
    // May be empty even for a folder, when it is known by its name from the chats alone. What
    // depends on a project, such as the connection state, is then left at its default.
    const std::optional<Projeto> projeto = ehPasta ? _servicos.projetos.porNome(nome) : std::nullopt;

    DadosDoCabecalho d;
    d.chave = chave;
    d.titulo = rotuloDoGrupo(chave, _servicos.projetos.recentes(), QDate::currentDate().year());
    // A missing folder takes the second line before the archived note. Both conditions also make
    // the row taller in `_alturaDaLinha`, and the two places must agree.
    d.pastaAusente = projeto && projeto->pastaEstado && projeto->pastaEstado->ausenteDesde.has_value();
    if (d.pastaAusente)
        d.subtitulo = idioma::t(QStringLiteral("Pasta não encontrada"));
    else if (ehPasta && lista.projetoRemovidoDaLista(nome))
        d.subtitulo = idioma::t(QStringLiteral("Arquivados"));
    if (ehPasta) {
        const status_na_lista::ResumoDaPasta r = _resumos.value(nome);
        d.resumo = {r.rodando, r.status};
    }
    d.fixadas = chave == u"fixadas";
    d.ehPasta = ehPasta;
    bool precisaReconectar = false;
    if (projeto) {
        d.ssh = projeto->remoto();
        d.naNuvem = projeto::hospedadoNaNuvem(*projeto);
        const bool daqui = _desteAparelho(*projeto);
        if (d.ssh) {
            const auto terminal =
                _servicos.terminais.terminalEm(projeto->host, projeto->usuario, projeto->porta);
            d.falhouConexao = terminal && !terminal->falha.isEmpty();
            // Reconnecting is offered only for a remote project of this computer whose host, user
            // and port have no live connection.
            precisaReconectar =
                daqui && !_servicos.terminais.conectadoEm(projeto->host, projeto->usuario, projeto->porta);
            // The state of a cloud project comes from the known cloud sessions by host; without an
            // entry the field keeps its default. A project of this computer is judged by its
            // terminal connection.
            if (d.naNuvem) {
                const auto it = _fiacao->sessoesDaNuvem.constFind(projeto->host);
                if (it != _fiacao->sessoesDaNuvem.cend()) d.conectado = *it;
            } else if (daqui) {
                d.conectado = !precisaReconectar;
            }
            d.rotuloDoHost = idioma::t(projeto::hostRotulo(*projeto));
        } else if (!_servicos.projetos.daquiMesmo(*projeto)) {
            d.rotuloDoHost = projeto->dono;
        }
        d.deOutroAparelho = !d.ssh && !_servicos.projetos.daquiMesmo(*projeto);
        // The automatic connection's state is looked up only when the project has such a
        // destination and belongs here.
        if (const auto destino = conexao_automatica_ui::destinoAutomaticoDe(projeto); destino && daqui)
            d.autoConexao = _servicos.conexoes.estadoDe(ConexaoAutomatica::chaveDe(*destino));
    }
    // The count map gives the folder's whole number of chats; the header's own count is used when
    // the map lacks the name.
    d.quantidade =
        ehPasta ? lista.contagemPorProjeto().value(nome, cabecalho.quantidade) : cabecalho.quantidade;
    d.recolhido = cabecalho.recolhido;
    d.aceitaSoltar = ehPasta;
    d.comNovaConversa = ehPasta;
    d.comMenu = ehPasta;
    d.comReconectar = precisaReconectar;
    d.reconectando = pastasReconectando.contains(nome);

    auto* w = new CabecalhoDoGrupo(d);
    connect(w, &CabecalhoDoGrupo::tocar, this, [&lista, chave] {
        assincrono::soltar(lista.alternarGrupo(chave), QStringLiteral("[gaveta] grupo: "));
    });
    ConversaAberta& aberta = _servicos.conversaAberta;
    connect(w, &CabecalhoDoGrupo::soltarConversa, this, [&aberta, nome](const QString& id) {
        assincrono::soltar(aberta.moverParaProjeto(id, nome), QStringLiteral("[gaveta] mover: "));
    });
    connect(w, &CabecalhoDoGrupo::novaConversa, this, [this, &aberta, nome] {
        _fechar();
        // Has no captures on purpose: a waiting coroutine outlives this local lambda, and its
        // parameters are what stays with it. The project name is therefore passed by value.
        auto criando = [](ConversaAberta& aberta, QString projeto) -> QCoro::Task<> {
            co_await aberta.novaConversa(projeto, std::nullopt, true);
        };
        assincrono::soltar(criando(aberta, nome), QStringLiteral("[gaveta] nova: "));
    });
    const int quantidade = d.quantidade;
    connect(w, &CabecalhoDoGrupo::menu, this,
            [this, w, nome, quantidade](QPoint global) { _menuDaPasta(w, nome, quantidade, global); });
    if (projeto)
        connect(w, &CabecalhoDoGrupo::reconectar, this, [this, p = *projeto] {
            assincrono::soltar(reconectarPastaParaTeste(p), QStringLiteral("[gaveta] reconectar: "));
        });
    connect(w, &CabecalhoDoGrupo::soltarPasta, this, [this, nome](const QString& arrastada) {
        // The dragged folder comes first, the one it was dropped on second.
        assincrono::soltar(_reordenarPastas(arrastada, nome), QStringLiteral("[gaveta] ordem: "));
    });
    return w;
}

// Reads from the services what a conversation's row shows. It is called both to build the row and
// to make its key, so the two see the same fields.
DadosDaLinha ConversationDrawer::_dadosDaConversa(const Conversation& conversa) const {
    DadosDaLinha d;
    d.id = conversa.id;
    d.titulo = idioma::tituloDaConversa(conversa.title);
    d.quando = quando(conversa.updatedAt, relogio::agoraMs());
    d.fixada = conversa.pinned;
    // Marks a conversation as being on this device alone only while an account is connected; a
    // remote id that is absent or empty both mean it has no copy there.
    d.soNesteAparelho =
        _servicos.sessaoDaConta.conta().has_value() && !(conversa.remoteId && !conversa.remoteId->isEmpty());
    d.modoZu = conversa.zu;
    // The support mode excludes the code mark, and in the same way the mark for tools on the next
    // line, so such a row carries a single mode.
    d.modoCodigo = conversa.codigo && !conversa.zu;
    d.comMcp = !conversa.zu && !_servicos.ajustes.mcpsSelecionadosDe(conversa).isEmpty();
    d.origem = conversa.origem;
    d.status = _status.value(conversa.id, StatusNaLista::nenhum);
    // A screen open over the chat takes the highlight off, even though the conversation remains
    // open beneath it.
    d.ativa = _servicos.conversaAberta.ehAberta(conversa.id) && !_servicos.telas.ativo();
    d.recuada = _servicos.lista.agrupamento() != models::Agrupamento::nenhum;
    // The first recent project with the name decides, and the search stops there.
    if (!conversa.projeto.isEmpty())
        for (const Projeto& p : _servicos.projetos.recentes())
            if (p.nome == conversa.projeto) {
                d.lugarSsh = p.remoto();
                break;
            }
    return d;
}

// Names what a row shows, so that the lazy list can keep its widget. An empty key means the row is
// built anew each time the list is defined, which is the case for headers, separators and buttons.
QString ConversationDrawer::_chaveDaLinha(int i) const {
    if (i >= _linhas.size()) return QString();
    if (const auto* sala = std::get_if<LinhaDeSalaCompartilhada>(&_linhas[i])) {
        const DadosDaSala d = dadosDaSala(sala->sala, _servicos.conversaAberta.idAberto().value_or(QString()),
                                          relogio::agoraMs());
        // The room's own key knows neither theme nor language, so both are added; a widget drawn
        // before either changed is then not reused.
        return d.chave() + u'\x1f' + Idioma::codigo() + (tema::atual().escuro() ? u'1' : u'0');
    }
    const auto* conversa = std::get_if<models::LinhaDeConversa>(&_linhas[i]);
    if (!conversa) return QString();
    const DadosDaLinha d = _dadosDaConversa(conversa->conversa);
    // Everything the row shows, and the theme and language it was drawn in.
    QString c = d.id;
    for (const QString& parte : {d.titulo, d.quando, d.origem, Idioma::codigo()})
        c += u'\x1f' + parte;
    c += u'\x1f';
    // Each flag has a fixed place in the key as "1" or "0". A field newly shown by the row must be
    // added here, or a change to it would leave the old widget in place.
    for (const bool b : {d.fixada, d.soNesteAparelho, d.modoZu, d.modoCodigo, d.comMcp, d.ativa, d.recuada,
                         d.lugarSsh, tema::atual().escuro()})
        c += b ? u'1' : u'0';
    return c + QString::number(int(d.status));
}

QWidget* ConversationDrawer::_construirConversa(const Conversation& conversa) {
    const DadosDaLinha d = _dadosDaConversa(conversa);
    auto* w = new LinhaDaConversa(d);
    const QString id = conversa.id;
    const QString titulo = d.titulo;
    connect(w, &LinhaDaConversa::abrir, this, [this, id] {
        // The drawer may be destroyed while the conversation opens, so it is reached through a
        // guarded pointer and closed only if it still exists.
        QPointer<ConversationDrawer> self(this);
        auto abrindo = [](QPointer<ConversationDrawer> gaveta, ConversaAberta& aberta,
                          QString id) -> QCoro::Task<> {
            co_await aberta.abrirConversa(id);
            if (gaveta) gaveta->_fechar();
        };
        assincrono::soltar(abrindo(self, _servicos.conversaAberta, id), QStringLiteral("[gaveta] abrir: "));
    });
    connect(w, &LinhaDaConversa::menu, this,
            [this, w, id, titulo](QPoint global) { _menuDaConversa(w, global, id, titulo); });
    return w;
}

QWidget* ConversationDrawer::_construirSala(const ConversaDaCaixa& sala) {
    auto* w = new LinhaDaSalaCompartilhada(
        dadosDaSala(sala, _servicos.conversaAberta.idAberto().value_or(QString()), relogio::agoraMs()));
    // Room and team ids are copied into the handler, because the room passed in belongs to the row
    // data and may be replaced before the click.
    connect(w, &LinhaDaSalaCompartilhada::abrir, this, [this, id = sala.id(), equipe = sala.equipeId()] {
        QPointer<ConversationDrawer> self(this);
        auto abrindo = [](QPointer<ConversationDrawer> gaveta, CaixaDaEquipe& caixa, QString id,
                          QString equipe) -> QCoro::Task<> {
            co_await equipe_page::abrirSalaDaEquipe(gaveta, id, equipe, caixa);
            if (gaveta) gaveta->_fechar();
        };
        assincrono::soltar(abrindo(self, _servicos.caixa, id, equipe),
                           QStringLiteral("[gaveta] abrir sala: "));
    });
    return w;
}

void ConversationDrawer::_fechar() {
    // The drawer does not hide itself: it reports that something was chosen, and whoever shows it
    // decides what to do.
    Q_EMIT escolheu();
}

// ---- Menus

void ConversationDrawer::_menuDeAgrupamento() {
    // The stored style can have other names, such as "nativo"; whatever is not "abas" is shown as
    // the direct list.
    const QString atual =
        _servicos.lista.estiloLista() == u"abas" ? QStringLiteral("abas") : QStringLiteral("direta");
    SecaoDoMenu estilo;
    estilo.titulo = idioma::t(QStringLiteral("Estilo dos chats"));
    for (const OpcaoDeOrganizacao& o : opcoesDeOrganizacaoDaLista()) {
        ItemDoMenu item;
        item.rotulo = o.rotulo;
        item.icone = o.valor == u"abas" ? QStringLiteral("abas") : QStringLiteral("lista");
        item.valor = o.valor;
        item.marcado = o.valor == atual;
        item.chave = QStringLiteral("estilo-lista-") + o.valor;
        estilo.itens << item;
    }
    SecaoDoMenu arquivo;
    // Offered only when there are archived folders. The entry for archived conversations below is
    // added in any case, since it opens a page that can show itself empty.
    if (const int n = quantosArquivados(); n > 0) {
        ItemDoMenu mostrar;
        mostrar.rotulo = idioma::t(QStringLiteral("Mostrar arquivados")) + QStringLiteral(" (") +
                         QString::number(n) + u')';
        mostrar.icone = QStringLiteral("caixaArquivo");
        mostrar.valor = QStringLiteral("mostrar-arquivados");
        mostrar.marcado = _mostrarArquivados;
        mostrar.chave = QStringLiteral("mostrar-arquivados");
        arquivo.itens << mostrar;
    }
    ItemDoMenu arquivadas;
    arquivadas.rotulo = idioma::t(QStringLiteral("Arquivadas"));
    arquivadas.icone = QStringLiteral("arquivar");
    arquivadas.valor = QStringLiteral("arquivadas");
    arquivadas.chave = QStringLiteral("abrir-arquivadas");
    arquivo.itens << arquivadas;

    QPointer<ConversationDrawer> self(this);
    auto abrindo = [](QPointer<ConversationDrawer> gaveta, QList<SecaoDoMenu> secoes) -> QCoro::Task<> {
        // Tested before the menu opens and again after it closes: the menu needs the drawer's
        // button as its anchor, and the drawer can disappear while the menu is up.
        if (!gaveta) co_return;
        auto menu = menuNoControle(gaveta->_organizar, std::move(secoes));
        const std::optional<QVariant> escolha = co_await std::move(menu);
        if (!escolha || !gaveta) co_return;
        co_await gaveta->escolherOrganizacao(escolha->toString());
    };
    assincrono::soltar(abrindo(self, {estilo, arquivo}), QStringLiteral("[gaveta] organizar: "));
}

// Carries out a choice of the menu by its value. Two values are actions that return early; the
// remaining ones are list styles.
QCoro::Task<> ConversationDrawer::escolherOrganizacao(QString valor) {
    QPointer<ConversationDrawer> self(this);
    if (valor == u"mostrar-arquivados") {
        alternarMostrarArquivados();
        co_return;
    }
    if (valor == u"arquivadas") {
        tela_no_layout::abrirTela(
            this, QStringLiteral("arquivadas"),
            [servicos = _servicos] {
                return new ConversasArquivadasPage(servicos.sessaoDaConta, servicos.lista,
                                                   servicos.conversaAberta, nullptr, servicos.loja,
                                                   servicos.banco, servicos.avisos);
            },
            std::nullopt, nullptr, _servicos.telas);
        co_return;
    }
    const QString atual =
        _servicos.lista.estiloLista() == u"abas" ? QStringLiteral("abas") : QStringLiteral("direta");
    // Choosing the style already in use changes nothing, so the grouping is not reset either.
    if (valor == atual) co_return;
    ListaDeConversas& lista = _servicos.lista;
    // The grouping is set before the style, because tabs are not shown for a list without
    // grouping. After the wait, the style is written only if the drawer still exists.
    co_await lista.definirAgrupamento();
    if (!self) co_return;
    // The menu's "direta" is stored as "nativo", which the menu reads back as "direta".
    const QString estilo = valor == u"abas" ? QStringLiteral("abas") : QStringLiteral("nativo");
    co_await lista.definirEstiloLista(estilo);
}

void ConversationDrawer::_menuDaConversa(QWidget* linha, QPoint global, const QString& id,
                                         const QString& titulo) {
    assincrono::soltar(menu_da_conversa::abrir(this, linha, global, id, titulo, acoesDe(_servicos)),
                       QStringLiteral("[gaveta] menu: "));
}

void ConversationDrawer::_montarAcoesDaAba(int tipo) {
    const tema::Cores& c = tema::atual().cores();
    // Holds the tab type and the two colours used; while they are the same, the buttons built
    // earlier are kept.
    const QString assinatura = QString::number(tipo) + u'|' + c.primaria.name() + c.divisor.name();
    _acoesDaAba->setVisible(tipo == abaLocal || tipo == abaRemoto);
    if (!_acoesDaAba->isVisible() || _acoesDaAba->property("assinatura").toString() == assinatura) return;
    _acoesDaAba->setProperty("assinatura", assinatura);
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // widgets alive, so they are removed next; taking the direct children is enough, as the
    // buttons go with their frame.
    delete _acoesDaAba->layout();
    for (QWidget* w : _acoesDaAba->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        // Deferred because the rebuild may have been set off from one of these buttons.
        w->deleteLater();
    }
    auto* margem = new QHBoxLayout(_acoesDaAba);
    margem->setContentsMargins(10, 6, 10, 2);
    auto* faixa = new QFrame(_acoesDaAba);
    faixa->setObjectName(QStringLiteral("faixa-das-acoes"));
    faixa->setStyleSheet(QStringLiteral("#faixa-das-acoes { border: 1px solid %1; border-radius: 8px; }")
                             .arg(tema::css(c.divisor)));
    margem->addWidget(faixa);
    auto* fila = new QHBoxLayout(faixa);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    const bool local = tipo == abaLocal;
    QPointer<ConversationDrawer> eu = this;
    // Adds one button to the strip. This helper refers to the function's locals and is used only
    // while it runs; the click handler inside copies what it needs.
    auto acao = [&](const QString& nome, const QString& icone, const QString& rotulo,
                    std::function<QCoro::Task<>(QWidget*)> fazer) {
        auto* b = new QPushButton(faixa);
        b->setObjectName(nome);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(31);
        b->setIcon(recursos::iconeDaInterface(icone, c.primaria));
        b->setIconSize(QSize(14, 14));
        b->setText(rotulo);
        b->setToolTip(rotulo);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 0 4px; font-size: "
                                        "12px; text-align: center; }")
                             .arg(tema::css(c.primaria)));
        connect(b, &QPushButton::clicked, this, [eu, b, fazer] {
            // The button itself is passed to the action, which uses it as the widget to open from.
            if (eu) assincrono::soltar(fazer(b), QStringLiteral("[gaveta] projeto: "));
        });
        fila->addWidget(b, 1);
    };
    // The actions capture this pointer instead of the drawer, so they depend only on the session
    // service staying alive.
    SessaoDaConta* sessao = &_servicos.sessaoDaConta;
    using projeto_painel::FiltroDoSeletorProjeto;
    acao(local ? QStringLiteral("selecionar-projeto") : QStringLiteral("selecionar-conexao"),
         local ? QStringLiteral("pasta") : QStringLiteral("servidor"),
         idioma::t(local ? QStringLiteral("Selecionar projeto") : QStringLiteral("Selecionar conexão")),
         [local, sessao](QWidget* w) {
             return projeto_painel::escolherProjeto(
                 w, local ? FiltroDoSeletorProjeto::local : FiltroDoSeletorProjeto::remoto, {.sessao = *sessao});
         });
    auto* linha = new QFrame(faixa);
    linha->setFixedWidth(1);
    linha->setStyleSheet(QStringLiteral("background: %1;").arg(tema::css(c.divisor)));
    fila->addWidget(linha);
    acao(local ? QStringLiteral("novo-projeto") : QStringLiteral("nova-conexao"),
         local ? QStringLiteral("pastaNova") : QStringLiteral("servidor"),
         idioma::t(local ? QStringLiteral("Novo projeto") : QStringLiteral("Nova conexão")),
         [local, sessao](QWidget* w) {
             return local ? projeto_painel::abrirNovoProjetoLocal(w)
                          : projeto_painel::abrirNovaConexaoSsh(w, {.sessao = *sessao});
         });
}
