/*
 * Takes a person from the histories found on the computer to imported conversations, in three
 * asynchronous steps. The constructor builds the widgets and starts procurar, whose cards call
 * lerFonte, which in turn fills the rows that importarSelecionadas reads. _lidas and _marcas are
 * parallel lists: the same index means the same conversation in both. _ocupada keeps reading and
 * importing from overlapping. The page may be destroyed during a wait, so each of these coroutines
 * holds a QPointer to it and tests that before touching members again.
 */
#include "ui/ajustes/importacao_page.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

} // namespace

// Zero or a negative count gives the sentence for nothing new; 3 gives the number followed by the
// translated phrase.
QString ImportacaoPage::textoDoResultado(int escritas) {
    if (escritas <= 0) return t(u"Nada duplicado: este histórico já estava no Lumora.");
    return QString::number(escritas) + u" "_s + t(u"conversas novas ou atualizadas");
}

ImportacaoPage::ImportacaoPage(const SessaoDaConta& sessao, const Provedores& provedores,
                               ListaDeConversas& lista, QWidget* pai, ServicosDosAjustes ajustes)
    : QWidget(pai), _servicos{sessao, provedores, lista}, _ajustes(ajustes) {
    setObjectName(u"importacao-page"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 720);
    fora->addWidget(rolagem, 1);
    coluna->setSpacing(tema::espaco::m);

    coluna->addWidget(componentes::rotulo(t(u"Importar de outros assistentes"), "tituloDePagina"));
    auto* explicacao = componentes::textoSimples(
        t(u"Traga para cá as conversas que outros assistentes de programação guardam neste computador. "
          u"Só o que você e a IA escreveram vem junto; os arquivos deles não são alterados."),
        tema::Papel::corpo, c.naSuperficieVariante);
    explicacao->setWordWrap(true);
    coluna->addWidget(explicacao);

    auto* linhaSinc = new QHBoxLayout;
    auto* rotuloSinc = componentes::textoSimples(t(u"Manter sincronizado a cada abertura"),
                                                 tema::Papel::corpo, c.naSuperficie);
    rotuloSinc->setWordWrap(true);
    linhaSinc->addWidget(rotuloSinc, 1);
    _sincronizar = new Interruptor;
    _sincronizar->setObjectName(u"importacao-sincronizar"_s);
    // Set before the connection below, so showing the stored preference does not write it back.
    _sincronizar->setChecked(_ajustes.store.sincronizarImportacoes());
    connect(_sincronizar, &QAbstractButton::toggled, this, [this](bool ligado) {
        assincrono::soltar(_ajustes.store.setSincronizarImportacoes(ligado), u"[importador] "_s);
    });
    linhaSinc->addWidget(_sincronizar);
    coluna->addLayout(linhaSinc);
    coluna->addWidget(componentes::divisor());

    coluna->addWidget(componentes::rotulo(t(u"Históricos encontrados"), "tituloDeLista"));
    _situacao =
        componentes::textoSimples(t(u"Procurando históricos…"), tema::Papel::legenda, c.naSuperficieVariante);
    _situacao->setObjectName(u"importacao-situacao"_s);
    _situacao->setWordWrap(true);
    coluna->addWidget(_situacao);
    _fontes = new QVBoxLayout;
    _fontes->setSpacing(tema::espaco::p);
    coluna->addLayout(_fontes);

    _conversas = new QVBoxLayout;
    _conversas->setSpacing(tema::espaco::xs);
    coluna->addLayout(_conversas);

    _progresso = new QProgressBar;
    _progresso->setObjectName(u"importacao-progresso"_s);
    _progresso->setTextVisible(false);
    _progresso->setFixedHeight(6);
    _progresso->hide();
    coluna->addWidget(_progresso);

    auto* acoes = new QHBoxLayout;
    _importar = componentes::botao(t(u"Importar selecionadas"), "preenchido");
    _importar->setObjectName(u"importacao-importar"_s);
    _importar->hide();
    connect(_importar, &QPushButton::clicked, this, [this] {
        // The page travels as a parameter and not as a capture: parameters are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the end of this
        // statement. The wrapper also drops the count that importarSelecionadas returns.
        assincrono::soltar(
            [](QPointer<ImportacaoPage> p) -> QCoro::Task<> {
                if (p) co_await p->importarSelecionadas();
            }(this),
            u"[importador] "_s);
    });
    acoes->addWidget(_importar);
    acoes->addStretch();
    coluna->addLayout(acoes);
    _resultado = componentes::textoSimples(QString(), tema::Papel::corpo, c.primaria, true);
    _resultado->setObjectName(u"importacao-resultado"_s);
    _resultado->setWordWrap(true);
    _resultado->hide();
    coluna->addWidget(_resultado);
    coluna->addStretch();

    // Kept last because a QCoro task starts running at once, and procurar ends up using _situacao
    // and _fontes, which must exist by then.
    assincrono::soltar(
        [](QPointer<ImportacaoPage> p) -> QCoro::Task<> {
            if (p) co_await p->procurar();
        }(this),
        u"[importador] "_s);
}

QString ImportacaoPage::resultado() const {
    // The text alone is enough for an answer, so the result can be read while the page is not on
    // screen. It is empty until an import finishes, and again after lerFonte clears it.
    return _resultado->isVisible() || !_resultado->text().isEmpty() ? _resultado->text() : QString();
}

QCoro::Task<> ImportacaoPage::procurar() {
    QPointer<ImportacaoPage> eu = this;
    auto pedido = _ajustes.importador.procurar();
    const QList<FonteDeImportacao> fontes = co_await std::move(pedido);
    if (!eu) co_return;
    _mostrarFontes(fontes);
}

void ImportacaoPage::_mostrarFontes(const QList<FonteDeImportacao>& fontes) {
    // Emptied first so that another search replaces the cards instead of adding to them.
    componentes::esvaziar(_fontes);
    const tema::Cores& c = tema::atual().cores();
    _situacao->setText(fontes.isEmpty()
                           ? t(u"Nenhum histórico de outro assistente foi encontrado neste computador.")
                           : t(u"Escolha um histórico para ver as conversas dele."));
    for (const FonteDeImportacao& f : fontes) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"importacao-fonte-"_s + f.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* h = new QHBoxLayout(cartao);
        h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(componentes::textoSimples(f.nome, tema::Papel::tituloDeLista, c.naSuperficie));
        const QString arquivos = f.arquivos == 1
                                     ? t(u"1 arquivo")
                                     : t(u"{n} arquivos").replace(u"{n}"_s, QString::number(f.arquivos));
        textos->addWidget(componentes::textoSimples(arquivos, tema::Papel::legenda, c.naSuperficieVariante));
        h->addLayout(textos, 1);
        auto* ver = componentes::botao(t(u"Ver conversas"));
        ver->setObjectName(u"importacao-ler-"_s + f.id);
        // The click handler needs its own copy, because f refers to an element of a list that does
        // not outlive the search.
        const QString id = f.id;
        connect(ver, &QPushButton::clicked, this, [this, id] {
            assincrono::soltar(
                [](QPointer<ImportacaoPage> p, QString fonte) -> QCoro::Task<> {
                    if (p) co_await p->lerFonte(std::move(fonte));
                }(this, id),
                u"[importador] "_s);
        });
        h->addWidget(ver);
        _fontes->addWidget(cartao);
    }
}

QCoro::Task<> ImportacaoPage::lerFonte(QString fonte) {
    QPointer<ImportacaoPage> eu = this;
    // A click during another reading or an import is ignored. The flag is set before the first
    // wait, so two readings cannot mix their rows.
    if (_ocupada) co_return;
    _ocupada = true;
    // Rows, marks and conversations are dropped together, so no index is left pointing into the
    // previous source. _lidas then stays empty until the loop ends, which keeps the import button
    // hidden while rows are still arriving.
    componentes::esvaziar(_conversas);
    _marcas.clear();
    _lidas.clear();
    _resultado->hide();
    _resultado->clear();
    _importar->hide();
    _situacao->setText(t(u"Lendo o histórico…"));
    auto pedido = _ajustes.importador.ler(fonte);
    QList<ConversaDeFora> lidas = co_await std::move(pedido);
    if (!eu) co_return;
    const tema::Cores& c = tema::atual().cores();
    // The services outlive the page, which may be gone after a wait.
    const app_state::ServicosDaImportacao servicos = _servicos;
    // The loop walks the local list, which lives in the coroutine frame and not in the page. It
    // waits once per conversation, so the page has to be tested again in every round.
    for (const ConversaDeFora& conversa : lidas) {
        const std::optional<QString> existente =
            co_await app_state::idDaImportacaoExistente(servicos, conversa);
        if (!eu) co_return;
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        // An imported title comes from the other assistant: its '&' marks no shortcut.
        auto* marca = new QCheckBox(componentes::textoDeBotao(conversa.titulo));
        marca->setObjectName(u"importacao-conversa"_s);
        // Conversations already here start unchecked but can still be picked. Of five with two
        // already imported, three start checked. The mark is set before toggled is connected, so
        // the button is not recalculated for each row.
        marca->setChecked(!existente);
        h->addWidget(marca, 1);
        const QString detalhe =
            t(u"{n} mensagens").replace(u"{n}"_s, QString::number(conversa.falas.size())) +
            (existente ? u" · "_s + t(u"já importada") : QString());
        h->addWidget(componentes::textoSimples(detalhe, tema::Papel::legenda, c.naSuperficieVariante));
        connect(marca, &QCheckBox::toggled, this, [this] { _atualizarBotao(); });
        _conversas->addWidget(linha);
        // Appended in the order of lidas, one mark per conversation; skipping a row here would
        // make importarSelecionadas pick the wrong ones.
        _marcas << marca;
    }
    // Moved into the member after the loop, since the loop was still iterating over it.
    _lidas = std::move(lidas);
    _situacao->setText(_lidas.isEmpty() ? t(u"Este histórico não tem conversas para importar.")
                                        : t(u"Marque as conversas que quer trazer."));
    // Must be cleared before _atualizarBotao, which keeps the button disabled while the page is
    // busy.
    _ocupada = false;
    _atualizarBotao();
}

// The button is visible once a source with conversations was read, and enabled when at least one
// is checked and no work is running. Marks whose checkbox was destroyed count as unchecked.
void ImportacaoPage::_atualizarBotao() {
    int marcadas = 0;
    for (const auto& m : _marcas)
        if (m && m->isChecked()) ++marcadas;
    _importar->setVisible(!_lidas.isEmpty());
    _importar->setEnabled(marcadas > 0 && !_ocupada);
}

// Answers 0 without starting anything when the page is busy or nothing is checked.
QCoro::Task<int> ImportacaoPage::importarSelecionadas() {
    QPointer<ImportacaoPage> eu = this;
    if (_ocupada) co_return 0;
    QList<ConversaDeFora> escolhidas;
    // Pairs marks and conversations by index; the double bound keeps the loop inside the shorter
    // list. The chosen ones are copied, so _lidas and the rows stay for another import.
    for (qsizetype i = 0; i < _lidas.size() && i < _marcas.size(); ++i)
        if (_marcas[i] && _marcas[i]->isChecked()) escolhidas << _lidas[i];
    // Leaves before _ocupada is set, so there is nothing to undo. It also avoids a range of 0 to
    // 0, which QProgressBar shows as an endless busy animation.
    if (escolhidas.isEmpty()) co_return 0;
    _ocupada = true;
    _atualizarBotao();
    // One step per conversation: with four chosen, a report of 2 fills half the bar.
    _progresso->setRange(0, static_cast<int>(escolhidas.size()));
    _progresso->setValue(0);
    _progresso->show();
    app_state::OpcoesDaImportacao opcoes;
    // The callback holds a guarded pointer to the bar and not the page, because the import may go
    // on after the page closes. Its second argument is ignored, as the range is already set.
    QPointer<QProgressBar> barra = _progresso;
    opcoes.progresso = [barra](int feitas, int) {
        if (barra) barra->setValue(feitas);
    };
    auto pedido = app_state::importarVarias(_servicos, std::move(escolhidas), std::move(opcoes));
    const int escritas = co_await std::move(pedido);
    // With the page gone, the count is still returned and just the widget updates are skipped.
    if (!eu) co_return escritas;
    // Cleared before the button is updated below, so the person can import again from the same
    // rows.
    _ocupada = false;
    _progresso->hide();
    _resultado->setText(textoDoResultado(escritas));
    _resultado->show();
    _atualizarBotao();
    co_return escritas;
}
