/*
 * Lets a person edit a companion's name, look and presence on a draft, and stores it only on
 * saving. The constructor builds the widgets and starts loading the stored presence; until that
 * arrives, saving stays disabled. Controls write to the draft fields and then mostly call
 * `_atualizar`, which redraws preview, tiles and buttons from those fields, so the fields and not
 * the widgets hold the truth. `salvar` writes the companion first and the presence second, because
 * a new companion has no id before it is created. Coroutines here hold the dialog by QPointer and
 * test it after waiting, since it can be destroyed meanwhile.
 */
#include "ui/sinapses/personalizar.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/texto/idioma.h"
#include "sinapses/catalogo.h"
#include "sinapses/personagem_da_sinapse.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/sinapses/itens_das_sinapses.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] personalizar: "_s;
// Minutes offered between alerts. A stored value outside this list finds no entry, so `_atualizar`
// shows the first one, while the draft keeps its own number until the person picks another.
constexpr int kIntervalos[] = {5, 15, 30, 60, 120};

// Reads a catalogue field whatever its JSON type: a string as it is, null as empty, anything else
// as its JSON text, so a numeric id 7 becomes "7".
QString textoDoCampo(const Json& v) {
    return v.is_string() ? json::qs(v) : v.is_null() ? QString() : QString::fromStdString(v.dump());
}

// A tile that shows one choice: tinted with a primary border when chosen.
QToolButton* ladrilho(const QString& chave, QWidget* conteudo, const QString& rotulo, int largura,
                      int altura) {
    auto* b = new QToolButton;
    b->setObjectName(chave);
    b->setCheckable(true);
    b->setFixedSize(largura, altura);
    b->setCursor(Qt::PointingHandCursor);
    auto* coluna = new QVBoxLayout(b);
    coluna->setContentsMargins(6, 8, 6, 6);
    coluna->setSpacing(4);
    // The figure and the label let the mouse through, so a click on them reaches the button
    // beneath.
    conteudo->setAttribute(Qt::WA_TransparentForMouseEvents);
    coluna->addWidget(conteudo, 0, Qt::AlignHCenter);
    if (!rotulo.isEmpty()) {
        QLabel* r = componentes::rotuloDeTexto();
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->setAlignment(Qt::AlignHCenter);
        // The 12 taken off is the layout's left and right margins, 6 each: a tile 100 wide leaves
        // 88 for the text before it is cut with an ellipsis.
        r->setText(r->fontMetrics().elidedText(rotulo, Qt::ElideRight, largura - 12));
        r->setStyleSheet(u"background: transparent; border: none; color: %1;"_s.arg(
            tema::css(tema::atual().cores().naSuperficie)));
        coluna->addWidget(r);
    }
    const tema::Cores& c = tema::atual().cores();
    b->setStyleSheet(u"QToolButton { background: %1; border: 2px solid transparent; border-radius: 14px; }"
                     u"QToolButton:checked { background: %2; border: 2px solid %3; }"
                     u"QToolButton:hover:!checked { background: %4; }"_s.arg(
                         tema::css(componentes::comAlfa(c.naSuperficie, 0.04)),
                         tema::css(componentes::comAlfa(c.primaria, 0.12)), tema::css(c.primaria),
                         tema::css(componentes::comAlfa(c.naSuperficie, 0.08))));
    return b;
}

// Puts a widget in a frameless scroll area, which becomes its owner.
QScrollArea* rolavel(QWidget* dentro) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(dentro);
    area->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    // Must come after `setWidget`, which switches the background filling on; otherwise the content
    // would paint over the dialog's colour.
    dentro->setAutoFillBackground(false);
    return area;
}

} // namespace

// Counts what a reader sees as letters, not UTF-16 units: an "e" followed by a combining accent
// has size 2 but counts as 1. The finder returns -1 past the end, so empty text gives 0.
int PersonalizarSinapse::letras(const QString& texto) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, texto);
    int n = 0;
    while (f.toNextBoundary() > 0)
        ++n;
    return n;
}

// Kept in capitals: `_atualizar` compares these strings with the chosen colour turned to capitals,
// so a lower-case entry would never be marked as chosen.
QStringList PersonalizarSinapse::paleta() {
    return {u"#6574CF"_s, u"#A681CB"_s, u"#DB8EAD"_s, u"#E89C82"_s, u"#DFB755"_s, u"#A8BE79"_s,
            u"#79B995"_s, u"#65B6B0"_s, u"#6EAFD3"_s, u"#96A7CF"_s, u"#B89A87"_s, u"#899BA9"_s};
}

QStringList PersonalizarSinapse::personagens() {
    return {u"gota"_s, u"nuvem"_s, u"estrela"_s, u"bolinha"_s, u"fantasminha"_s, u"bloco"_s};
}

// The draft look is copied from the member `_sinapse`, as the parameter has already been moved
// from by then.
PersonalizarSinapse::PersonalizarSinapse(Zerudad sinapse, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QDialog(pai), _sinapse(std::move(sinapse)), _servicos(servicos), _aparencia(_sinapse.aparencia) {
    setObjectName(u"sinapse-personalizar"_s);
    setWindowTitle(idioma::t(u"Personalize sua Zerudad"_s));
    setModal(true);
    perguntarSegundoPlano = [](QWidget* contexto) {
        return item_da_lista::confirmarNoDialogo(
            contexto, idioma::t(u"Manter sua Zerudad por perto?"_s),
            idioma::t(u"Ela pode continuar em segundo plano quando você fechar a janela e iniciar com o "
                      u"sistema. Você pode mudar isso em Ajustes › Sinapses."_s),
            idioma::t(u"Agora não"_s), idioma::t(u"Ativar"_s));
    };
    _montar();
    // The stored presence of this companion becomes the draft; "Salvar" waits for it.
    const QString conta = _servicos.estado._conta();
    // The load may finish after the dialog is gone, so the coroutine gets a guarded pointer.
    QPointer<PersonalizarSinapse> eu(this);
    // Dialog and account are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    assincrono::soltar(
        [](QPointer<PersonalizarSinapse> eu, QString conta) -> QCoro::Task<> {
            co_await eu->_servicos.presenca.carregar(conta, eu->_sinapse.id);
            // With the dialog gone or another account signed in, the result is dropped; `_pronta`
            // then stays false and saving stays disabled.
            if (!eu || eu->_servicos.estado._conta() != conta) co_return;
            eu->_rascunho = eu->_servicos.presenca.ler(conta, eu->_sinapse.id);
            eu->_pronta = true;
            eu->_atualizar();
        }(eu, conta),
        kTag);
}

// `isHidden` tells whether the label itself was hidden, so the answer also holds while the dialog
// is not on screen; `isVisible` would be false then.
QString PersonalizarSinapse::erro() const {
    return _erro->isHidden() ? QString() : _erro->text();
}

void PersonalizarSinapse::_montar() {
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"QDialog#sinapse-personalizar { background: %1; }"_s.arg(tema::css(c.dialogo)));
    // Without a parent the width counts as 1000, which gives the wide arrangement; the compact one
    // therefore needs a parent window narrower than 700.
    const int larguraDaJanela = parentWidget() ? parentWidget()->window()->width() : 1000;
    const bool compacto = larguraDaJanela < 700;

    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(24, 20, 24, 20);
    fora->setSpacing(16);

    // Title row.
    auto* titulo = new QHBoxLayout;
    titulo->addWidget(
        componentes::textoSimples(idioma::t(u"Personalize sua Zerudad"_s), 18, c.naSuperficie, true), 1);
    QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"sinapse-fechar"_s);
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
    titulo->addWidget(fechar);
    fora->addLayout(titulo);

    // Preview.
    auto* previa = new QFrame;
    _caixaDaPrevia = previa;
    previa->setObjectName(u"sinapse-previa"_s);
    previa->setAttribute(Qt::WA_StyledBackground);
    auto* colunaDaPrevia = new QVBoxLayout(previa);
    colunaDaPrevia->setContentsMargins(16, compacto ? 12 : 20, 16, compacto ? 12 : 20);
    colunaDaPrevia->setSpacing(10);
    _previa = new MascoteDaSinapse(_aparencia, HumorDaSinapse::acenando, compacto ? 104 : 180);
    _previa->definirMovimentoReduzido(_reduzido());
    colunaDaPrevia->addWidget(_previa, 0, Qt::AlignHCenter);
    _nomeNaPrevia = componentes::textoSimples({}, 16, c.naSuperficie, true);
    _nomeNaPrevia->setObjectName(u"sinapse-previa-nome"_s);
    _nomeNaPrevia->setAlignment(Qt::AlignHCenter);
    _nomeNaPrevia->setWordWrap(true);
    colunaDaPrevia->addWidget(_nomeNaPrevia);
    colunaDaPrevia->addStretch();

    // Name field, note and tabs.
    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(6);
    esquerda->addWidget(componentes::textoSimples(idioma::t(u"Nome"_s), 12, c.naSuperficieVariante));
    _nome = new QLineEdit(_sinapse.nome);
    _nome->setObjectName(u"sinapse-nome"_s);
    _nome->setPlaceholderText(idioma::t(u"Como ela vai se chamar?"_s));
    // On focus the border grows from 1 to 2 and the padding shrinks by 1, so the sum stays 9
    // vertically and 11 horizontally and the text does not shift.
    _nome->setStyleSheet(
        u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
        u"padding: 8px 10px; } QLineEdit:focus { border: 2px solid %4; padding: 7px 9px; }"_s.arg(
            tema::css(c.campo), tema::css(c.naSuperficie), tema::css(c.contorno), tema::css(c.primaria)));
    _nomeAnterior = _sinapse.nome;
    // `textEdited` comes only from the person's typing, so the `setText` inside `_nomeEditado`
    // does not call it again. `textChanged` comes from both, which keeps the counter and preview
    // right after a text is put back.
    connect(_nome, &QLineEdit::textEdited, this, &PersonalizarSinapse::_nomeEditado);
    connect(_nome, &QLineEdit::textChanged, this, [this] { _atualizar(); });
    esquerda->addWidget(_nome);
    auto* linhaDoNome = new QHBoxLayout;
    _erro = componentes::textoSimples({}, 12, c.erro);
    _erro->setObjectName(u"sinapse-nome-erro"_s);
    _erro->setWordWrap(true);
    _erro->hide();
    linhaDoNome->addWidget(_erro, 1);
    _contador = componentes::textoSimples({}, 12, c.naSuperficieVariante);
    linhaDoNome->addWidget(_contador, 0, Qt::AlignRight | Qt::AlignTop);
    esquerda->addLayout(linhaDoNome);
    QLabel* nota = componentes::textoSimples(
        idioma::t(u"Nome, mascote e cores ficam na sua conta e aparecem em todos os seus aparelhos."_s), 12,
        c.naSuperficieVariante);
    nota->setWordWrap(true);
    esquerda->addWidget(nota);

    _abas = new QTabWidget;
    _abas->setObjectName(u"sinapse-abas"_s);
    _abas->setDocumentMode(true);
    _abas->addTab(rolavel(_abaDeCores()), idioma::t(u"Cores"_s));
    _abas->addTab(rolavel(_abaDePersonagens()), idioma::t(u"Personagens"_s));
    // Not wrapped in a scroll area here: `_mostrarMascotes` adds its own once the tiles replace
    // the ring.
    _abas->addTab(_abaDeMascotes(), idioma::t(u"Mascotes"_s));
    _abas->addTab(rolavel(_abaDePresenca()), idioma::t(u"Presença"_s));
    // The numbers are the positions of the tabs added above: a look of type "personagem" opens tab
    // 1, "mascote" tab 2, anything else the colours.
    _abas->setCurrentIndex(_aparencia.tipo == u"personagem" ? 1 : _aparencia.tipo == u"mascote" ? 2 : 0);
    _abas->setMinimumHeight(260);
    esquerda->addWidget(_abas, 1);

    if (compacto) {
        fora->addWidget(previa);
        fora->addLayout(esquerda, 1);
    } else {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(24);
        linha->addLayout(esquerda, 1);
        previa->setFixedWidth(270);
        linha->addWidget(previa);
        fora->addLayout(linha, 1);
    }

    // Buttons.
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"sinapse-cancelar"_s);
    connect(_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(_cancelar);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"sinapse-salvar"_s);
    connect(_salvar, &QPushButton::clicked, this, [this] { assincrono::soltar(salvar(), kTag); });
    botoes->addWidget(_salvar);
    fora->addLayout(botoes);

    // Compact takes the whole width of the window and at least 640 in height. Otherwise a window
    // of 1000 by 700 gives 900 by 620, and one of 720 by 480 gives 680 by 460, since 440 falls
    // below the minimum.
    if (compacto) {
        resize(larguraDaJanela, std::max(640, parentWidget() ? parentWidget()->window()->height() : 700));
    } else {
        const int altura = parentWidget() ? std::min(620, parentWidget()->window()->height() - 40) : 620;
        resize(std::min(900, larguraDaJanela - 40), std::max(460, altura));
    }
    // The first call that has an effect: `_salvar` exists now, so the draft reaches the widgets
    // built above.
    _atualizar();
}

QWidget* PersonalizarSinapse::_abaDeCores() {
    auto* aba = new QWidget;
    auto* grade = new QGridLayout(aba);
    grade->setContentsMargins(4, 12, 4, 12);
    grade->setSpacing(12);
    const QStringList cores = paleta();
    for (int i = 0; i < cores.size(); ++i) {
        const QString cor = cores[i];
        auto* amostra = new QToolButton;
        amostra->setObjectName(u"sinapse-cor-"_s + cor.mid(1));
        amostra->setToolTip(idioma::t(u"Escolher cor"_s));
        amostra->setCheckable(true);
        amostra->setFixedSize(44, 44);
        amostra->setCursor(Qt::PointingHandCursor);
        amostra->setStyleSheet(
            u"QToolButton { background: %1; border: 3px solid transparent; border-radius: 22px; }"
            u"QToolButton:checked { border: 3px solid %2; }"_s.arg(
                cor, tema::css(tema::atual().cores().naSuperficie)));
        connect(amostra, &QToolButton::clicked, this, [this, cor] {
            // Works on a copy so that only the colour changes; the type and id of the current look
            // stay.
            AparenciaDaSinapse a = _aparencia;
            a.cor = cor;
            _escolher(a);
        });
        // The key's prefix tells `_atualizar` which part of the look to compare; a new kind of
        // tile needs its own branch there.
        _escolhas.append({u"cor:"_s + cor, amostra});
        // Six per row: colour 7 lands in row 1, column 1. The twelve fill rows 0 and 1, so the
        // stretch on row 2 and column 6 takes the spare room and keeps them at the top left.
        grade->addWidget(amostra, i / 6, i % 6);
    }
    grade->setRowStretch(2, 1);
    grade->setColumnStretch(6, 1);
    return aba;
}

QWidget* PersonalizarSinapse::_abaDePersonagens() {
    auto* aba = new QWidget;
    auto* grade = new QGridLayout(aba);
    grade->setContentsMargins(4, 12, 4, 12);
    grade->setSpacing(10);
    const QStringList ids = personagens();
    for (int i = 0; i < ids.size(); ++i) {
        const QString id = ids[i];
        auto* figura = new MascoteDaSinapse({u"personagem"_s, id, _aparencia.cor}, HumorDaSinapse::feliz, 64);
        figura->definirMovimentoReduzido(_reduzido());
        QToolButton* t = ladrilho(u"sinapse-personagem-"_s + id, figura, {}, 100, 88);
        // The colour is read at the click, not when the tile is built, so a character takes the
        // colour chosen meanwhile in the other tab.
        connect(t, &QToolButton::clicked, this, [this, id] {
            _escolher({u"personagem"_s, id, _aparencia.cor});
        });
        _escolhas.append({u"personagem:"_s + id, t});
        grade->addWidget(t, i / 3, i % 3);
    }
    grade->setRowStretch(2, 1);
    grade->setColumnStretch(3, 1);
    return aba;
}

// Starts with a turning ring and swaps it for the tiles at once when the catalogue is already in
// memory, or after loading it.
QWidget* PersonalizarSinapse::_abaDeMascotes() {
    _mascotes = new QWidget;
    auto* coluna = new QVBoxLayout(_mascotes);
    coluna->setContentsMargins(0, 0, 0, 0);
    QWidget* girando = componentes::girador(28, 3);
    girando->setObjectName(u"sinapse-mascotes-carregando"_s);
    coluna->addStretch();
    coluna->addWidget(girando, 0, Qt::AlignCenter);
    coluna->addStretch();
    if (CatalogoDasSinapses::atual()) {
        _mostrarMascotes();
    } else {
        // A failed load leaves the ring turning; the other tabs and saving go on.
        QPointer<PersonalizarSinapse> eu(this);
        assincrono::soltar(
            [](QPointer<PersonalizarSinapse> eu) -> QCoro::Task<> {
                co_await CatalogoDasSinapses::carregar();
                // Both can fail after the wait: the dialog may have been closed, and the catalogue
                // may still be absent.
                if (eu && CatalogoDasSinapses::atual()) eu->_mostrarMascotes();
            }(eu),
            kTag);
    }
    return _mascotes;
}

// Replaces the ring with one tile per usable catalogue entry. Without a catalogue, or with
// "mascotes" absent or not a list, it returns before touching the layout, so the ring remains.
void PersonalizarSinapse::_mostrarMascotes() {
    const std::optional<Json>& catalogo = CatalogoDasSinapses::atual();
    const Json* lista = catalogo ? json::campo(*catalogo, "mascotes") : nullptr;
    if (!lista || !lista->is_array()) return;
    QLayout* antigo = _mascotes->layout();
    // `takeAt` hands over the layout item but not its widget, so the two are removed separately;
    // the stretches have no widget.
    while (QLayoutItem* item = antigo->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    // A widget holds one layout at a time: the old one must go before the new column is set on
    // `_mascotes` below, or Qt would refuse it.
    delete antigo;
    auto* dentro = new QWidget;
    auto* grade = new QGridLayout(dentro);
    grade->setContentsMargins(4, 12, 4, 12);
    grade->setSpacing(10);
    int i = 0;
    for (const Json& entrada : *lista) {
        if (!entrada.is_object()) continue;
        const QString id = textoDoCampo(entrada.value("id", Json()));
        if (id.isEmpty()) continue;
        // Catalogue names are the program's own texts, translated like any other.
        const QString nomeNoCatalogo = textoDoCampo(entrada.value("nome", Json()));
        const QString nome = idioma::t(nomeNoCatalogo);
        // The first colour of the entry's palette, if it is a string. Without one, the tile is
        // drawn in the draft's present colour, and a click keeps the colour of that moment.
        QString cor;
        if (const Json* p = json::campo(entrada, "paleta");
            p && p->is_array() && !p->empty() && (*p)[0].is_string())
            cor = json::qs((*p)[0]).toUpper();
        auto* figura = new MascoteDaSinapse({u"mascote"_s, id, cor.isEmpty() ? _aparencia.cor : cor},
                                            HumorDaSinapse::feliz, 64);
        figura->definirMovimentoReduzido(_reduzido());
        QToolButton* t = ladrilho(u"sinapse-mascote-"_s + id, figura, nome, 100, 116);
        connect(t, &QToolButton::clicked, this, [this, id, cor] {
            _escolher({u"mascote"_s, id, cor.isEmpty() ? _aparencia.cor : cor});
        });
        _escolhas.append({u"mascote:"_s + id, t});
        grade->addWidget(t, i / 3, i % 3);
        // Advances only for entries that were drawn, so a skipped one leaves no hole in the grid.
        ++i;
    }
    // Rounds up to the first free row: 7 tiles fill rows 0 to 2 and (7 + 2) / 3 gives 3; 6 tiles
    // give 2.
    grade->setRowStretch((i + 2) / 3, 1);
    grade->setColumnStretch(3, 1);
    auto* coluna = new QVBoxLayout(_mascotes);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(rolavel(dentro));
    // Marks the chosen mascot among the new tiles. When the catalogue was ready during
    // construction this does nothing yet, and the call at the end of `_montar` does it.
    _atualizar();
}

QWidget* PersonalizarSinapse::_abaDePresenca() {
    const tema::Cores& c = tema::atual().cores();
    auto* aba = new QWidget;
    auto* coluna = new QVBoxLayout(aba);
    coluna->setContentsMargins(4, 12, 4, 12);
    coluna->setSpacing(10);
    coluna->addWidget(
        componentes::textoSimples(idioma::t(u"Onde ela aparece"_s), 12, c.naSuperficieVariante));
    _modo = new QComboBox;
    _modo->setObjectName(u"sinapse-presenca"_s);
    // The enum value travels as item data, so `_atualizar` finds the entry by value and the order
    // of the items can change freely.
    _modo->addItem(idioma::t(u"Só na conversa dela"_s), int(ModoDePresenca::conversa));
    _modo->addItem(idioma::t(u"Em todo o Lumora"_s), int(ModoDePresenca::app));
    _modo->addItem(idioma::t(u"Em todo o sistema"_s), int(ModoDePresenca::sistema));
    // `activated` comes only from the person's choice, so the `setCurrentIndex` in `_atualizar`
    // does not write back into the draft.
    connect(_modo, &QComboBox::activated, this, [this](int i) {
        _rascunho.modo = ModoDePresenca(_modo->itemData(i).toInt());
        _atualizar();
    });
    coluna->addWidget(_modo);
    QLabel* lugar = componentes::textoSimples(
        idioma::t(u"O mascote fica no lugar dele. Só o olhar acompanha você."_s), 13, c.naSuperficieVariante);
    lugar->setWordWrap(true);
    coluna->addWidget(lugar);
    _notasDoSistema = new QWidget;
    _notasDoSistema->setObjectName(u"sinapse-notas-do-sistema"_s);
    auto* notas = new QVBoxLayout(_notasDoSistema);
    notas->setContentsMargins(0, 0, 0, 0);
    for (const QString& texto :
         {idioma::t(u"A Zerudad usa uma janela transparente sobre as outras janelas."_s),
          idioma::t(u"A presença no sistema não libera análise nem envio de dados. A análise local mantém o "
                    u"escopo e a prévia que você autoriza."_s)}) {
        QLabel* l = componentes::textoSimples(texto, 13, c.naSuperficieVariante);
        l->setWordWrap(true);
        notas->addWidget(l);
    }
    coluna->addWidget(_notasDoSistema);
    coluna->addWidget(componentes::divisor());
    auto* linha = new QHBoxLayout;
    linha->addWidget(componentes::textoSimples(idioma::t(u"Balões de alerta"_s), 14, c.naSuperficie), 1);
    _baloes = new Interruptor;
    _baloes->setObjectName(u"sinapse-baloes"_s);
    _baloes->setCheckable(true);
    // `clicked` is not sent by `setChecked`, so refreshing the switch from the draft does not
    // loop. The refresh is needed because the interval is enabled only with balloons on.
    connect(_baloes, &QAbstractButton::clicked, this, [this](bool ligado) {
        _rascunho.baloesDeAlerta = ligado;
        _atualizar();
    });
    linha->addWidget(_baloes);
    coluna->addLayout(linha);
    coluna->addWidget(componentes::textoSimples(idioma::t(u"Intervalo mínimo entre alertas"_s), 12,
                                                c.naSuperficieVariante));
    _intervalo = new QComboBox;
    _intervalo->setObjectName(u"sinapse-frequencia-alertas"_s);
    // The number goes in after the translation, so one translated text with "{n}" serves all the
    // intervals.
    for (int minutos : kIntervalos)
        _intervalo->addItem(idioma::t(u"{n} minutos"_s).replace(u"{n}"_s, QString::number(minutos)), minutos);
    connect(_intervalo, &QComboBox::activated, this,
            [this](int i) { _rascunho.intervaloAlertasMinutos = _intervalo->itemData(i).toInt(); });
    coluna->addWidget(_intervalo);
    coluna->addStretch();
    return aba;
}

void PersonalizarSinapse::_escolher(AparenciaDaSinapse aparencia) {
    _aparencia = std::move(aparencia);
    _atualizar();
}

// Undoes an edit that leaves the name above the limit and longer than before. A stored name of 30
// letters can thus go to 29 and on down, but not to 31.
void PersonalizarSinapse::_nomeEditado(const QString& texto) {
    // Typing stops at 24 letters; a longer stored name opens whole and must be shortened.
    if (letras(texto) > kMaisLetras && letras(texto) > letras(_nomeAnterior)) {
        // Puts the cursor back where the refused text began: with 24 plain letters, one more typed
        // at position 10 moves the cursor to 11, and 11 - (25 - 24) gives 10 again. The bounds
        // keep it inside the restored text.
        const int cursor = std::max(0, int(_nome->cursorPosition() - (texto.size() - _nomeAnterior.size())));
        _nome->setText(_nomeAnterior);
        _nome->setCursorPosition(std::min(cursor, int(_nomeAnterior.size())));
        return;
    }
    _nomeAnterior = texto;
}

// Copies the draft to the widgets and never the other way, so it can be called after any change.
void PersonalizarSinapse::_atualizar() {
    // Called by the pieces as they are built: the buttons come last.
    if (!_salvar) return;
    const QString nome = _nome->text().trimmed();
    // The name is the person's own text: plain, never translated.
    _nomeNaPrevia->setText(nome.isEmpty() ? idioma::t(u"Sua Zerudad"_s) : nome);
    // Counts the field as typed, outer spaces included, whereas `salvar` judges the trimmed name.
    _contador->setText(u"%1/%2"_s.arg(letras(_nome->text())).arg(kMaisLetras));
    _previa->definirAparencia(_aparencia);
    const QColor cor = aparencia::corDaAparencia(_aparencia);
    _caixaDaPrevia->setStyleSheet(
        u"QFrame#sinapse-previa { border-radius: 18px; background: qlineargradient(x1:0, y1:0, x2:0, "
        u"y2:1, stop:0 %1, stop:1 %2); }"_s.arg(tema::css(componentes::comAlfa(cor, 0.30)),
                                                tema::css(componentes::comAlfa(cor, 0.06))));
    // The numbers given to `mid` are the prefix lengths: 4 for "cor:", 11 for "personagem:", 8 for
    // "mascote:". A colour and a character or mascot can be marked together, as they are separate
    // parts of the look.
    for (const auto& [chave, w] : std::as_const(_escolhas)) {
        auto* b = qobject_cast<QToolButton*>(w);
        if (!b) continue;
        bool escolhida = false;
        if (chave.startsWith(u"cor:"_s))
            escolhida = chave.mid(4) == _aparencia.cor.toUpper();
        else if (chave.startsWith(u"personagem:"_s))
            escolhida = _aparencia.tipo == u"personagem" && chave.mid(11) == _aparencia.id;
        else if (chave.startsWith(u"mascote:"_s))
            escolhida = _aparencia.tipo == u"mascote" && chave.mid(8) == _aparencia.id;
        // Also needed after a click on the tile already chosen: a checkable button unchecks itself
        // then, and this marks it again.
        b->setChecked(escolhida);
        // The drawn characters take the colour being chosen.
        if (chave.startsWith(u"personagem:"_s))
            if (auto* f = b->findChild<MascoteDaSinapse*>())
                f->definirAparencia({u"personagem"_s, chave.mid(11), _aparencia.cor});
    }
    _modo->setCurrentIndex(_modo->findData(int(_rascunho.modo)));
    _modo->setEnabled(!_salvando);
    _notasDoSistema->setVisible(_rascunho.modo == ModoDePresenca::sistema);
    _baloes->setChecked(_rascunho.baloesDeAlerta);
    // `findData` gives -1 for a number not offered, for example 45; the first entry is shown
    // instead of a blank box.
    _intervalo->setCurrentIndex(std::max(0, _intervalo->findData(_rascunho.intervaloAlertasMinutos)));
    _intervalo->setEnabled(_rascunho.baloesDeAlerta);
    _cancelar->setEnabled(!_salvando);
    // Disabled until the stored presence is loaded, since saving before that would overwrite it
    // with the draft's initial values.
    _salvar->setEnabled(!_salvando && _pronta);
}

namespace {

// A creation's own causes (no connection to the account, the account changed) are told as
// they are; any other failure by the one text of a failed change.
QString textoDaFalha(const std::exception_ptr& falha, bool criando) {
    // Rethrows the stored exception to learn its type. While creating, an `ErroDeEstado` returns
    // its own message; other types are swallowed here and reach the general text below.
    if (criando) try {
            std::rethrow_exception(falha);
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (...) {
        }
    return sinapses_estado::mensagemDeErroDaSinapse(falha);
}

// Running in the background and starting with the system change this computer beyond the
// companion: the person is asked first, and nothing changes without a yes.
QCoro::Task<> segundoPlanoDaPrimeira(QPointer<QWidget> janela,
                                     std::function<QCoro::Task<bool>(QWidget*)> perguntar) {
    const std::function<QCoro::Task<>()> gancho = inicio_com_sistema::aoCriarPrimeiraSinapse();
    if (!gancho || !perguntar) co_return;
    if (!co_await perguntar(janela)) co_return;
    QString texto;
    try {
        co_await gancho();
        texto = idioma::t(
            u"Sua Zerudad continua em segundo plano e inicia com o sistema. Você pode desligar em Ajustes."_s);
    } catch (...) {
        // A failure of the hook is logged and told in a notice but goes no further: the companion
        // is already saved by now.
        depuracao::escrever(kTag + depuracao::textoDoErro(std::current_exception()));
        texto = idioma::t(u"Não foi possível configurar o início automático. Confira Ajustes › Sinapses."_s);
    }
    // The window may have closed during the question or the hook; then there is nowhere to show
    // the notice.
    if (janela) AvisoNoTopo::avisarNoTopo(janela, texto);
}

} // namespace

// Validates the name, stores the changes and closes, or stays open with an error text. The name is
// checked before the busy test, so a bad name is reported even while the presence is still
// loading.
QCoro::Task<> PersonalizarSinapse::salvar() {
    const QString nome = _nome->text().trimmed();
    if (nome.isEmpty() || letras(nome) > kMaisLetras) {
        _erro->setText(idioma::t(u"Escolha um nome de 1 a 24 letras."_s));
        _erro->show();
        co_return;
    }
    // Stops a second call while the first is waiting, which while creating would make two
    // companions.
    if (_salvando || !_pronta) co_return;
    _salvando = true;
    _erro->hide();
    _erro->clear();
    _atualizar();
    // What the waits below need is taken into locals first, as the dialog may be gone after any of
    // them; its members are not touched again until `eu` is tested.
    QPointer<PersonalizarSinapse> eu(this);
    SinapsesEstado& estado = _servicos.estado;
    PresencaDasSinapses& presenca = _servicos.presenca;
    const QString conta = estado._conta();
    QString id = _sinapse.id;
    // Without an id the dialog makes a new companion, the account's first when it has none.
    const bool criando = id.isEmpty();
    const ConfiguracaoDePresenca rascunho = _rascunho;
    // Holds only what differs: a new colour alone sends "aparencia" with the whole look and no
    // "nome". With nothing changed the object stays empty and `editar` is not called.
    Json mudancas = Json::object();
    if (nome != _sinapse.nome) mudancas["nome"] = json::utf8(nome);
    const AparenciaDaSinapse& antes = _sinapse.aparencia;
    if (_aparencia.tipo != antes.tipo || _aparencia.id != antes.id || _aparencia.cor != antes.cor)
        mudancas["aparencia"] = _aparencia.toJson();
    std::exception_ptr falha;
    bool contaMudou = false;
    bool primeira = false;
    try {
        if (criando) {
            // Read before creating, while the list cannot yet contain the new companion.
            primeira = estado.todas().isEmpty();
            id = (co_await estado.criar(nome, _aparencia, primeira)).id;
        } else if (!mudancas.empty())
            co_await estado.editar(id, std::move(mudancas));
        // The presence is this computer's: stored only while the same account is signed in.
        if (estado._conta() == conta) {
            // The other settings are stored with the mode already saved, and a different mode goes
            // through `escolherModo`. With "conversa" stored and "sistema" in the draft, `definir`
            // still writes "conversa" and `escolherModo` then gets "sistema".
            const ModoDePresenca guardado = presenca.ler(conta, id).modo;
            ConfiguracaoDePresenca c = rascunho;
            c.modo = guardado;
            co_await presenca.definir(conta, id, c);
            if (guardado != rascunho.modo) co_await presenca.escolherModo(estado, conta, id, rascunho.modo);
        } else {
            contaMudou = true;
        }
    } catch (...) {
        // Only kept here, because whether the dialog still exists must be known before an error
        // can be shown in it.
        falha = std::current_exception();
    }
    if (!eu) co_return;
    // Another account now: its presence was not stored, so the dialog does not close as saved.
    if (falha || contaMudou || estado._conta() != conta) {
        // Frees the buttons again, so the person can read the error and retry or cancel with the
        // draft intact.
        _salvando = false;
        _erro->setText(falha ? textoDaFalha(falha, criando) : idioma::t(u"A conta mudou. Abra novamente."_s));
        _erro->show();
        _atualizar();
        co_return;
    }
    // The question outlives the dialog: it is asked over the window the dialog was opened on.
    QPointer<QWidget> janela = parentWidget();
    // Copied before `accept`, as closing lets `personalizarSinapse` schedule the dialog's deletion
    // while the question is still waiting for its answer.
    const std::function<QCoro::Task<bool>(QWidget*)> perguntar = perguntarSegundoPlano;
    accept();
    if (primeira && janela) co_await segundoPlanoDaPrimeira(janela, perguntar);
}

namespace personalizar {

// Shows the dialog without blocking the event loop and completes when it is finished, whether
// saved or cancelled; the caller is not told which.
QCoro::Task<> personalizarSinapse(QWidget* contexto, Zerudad sinapse, ServicosDaPersonalizacao servicos) {
    // A guarded pointer, since the window owns the dialog and may destroy it during the wait;
    // `deleteLater` then must not be called on it.
    QPointer<PersonalizarSinapse> dialogo =
        new PersonalizarSinapse(std::move(sinapse), servicos, contexto ? contexto->window() : nullptr);
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
}

} // namespace personalizar
