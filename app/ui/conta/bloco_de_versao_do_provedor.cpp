/*
 * Shows the updater's state for one runtime id as a small column that is emptied and built again
 * on each change. The updater's and the theme's change signals both lead to _redesenhar, which
 * reads the state afresh, so no pointer to a child is kept between redraws. The first time the
 * block is shown it may ask for a check, and the answer arrives through the same signal.
 */
#include "ui/conta/bloco_de_versao_do_provedor.h"

#include "core/base/assincrono.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/texto/idioma.h"
#include "ui/conta/atualizar_provedor.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BlocoDeVersaoDoProvedor::BlocoDeVersaoDoProvedor(const QString& runtimeId, bool compacto, QWidget* pai,
                                                 ServicosDoProvedorNaTela servicos)
    : QWidget(pai), _servicos(servicos), _runtimeId(runtimeId), _compacto(compacto) {
    setObjectName(QStringLiteral("blocoDeVersao"));
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::xs);
    // Both connections have the block as receiver, so they end with it. The column must exist
    // before the first redraw below.
    connect(&_servicos.atualizador, &AtualizadorDeProvedores::mudou, this,
            &BlocoDeVersaoDoProvedor::_redesenhar);
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, &BlocoDeVersaoDoProvedor::_redesenhar);
    _redesenhar();
}

void BlocoDeVersaoDoProvedor::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_pediuConferir) return;
    // Set before the check starts and never cleared, so hiding and showing the block again asks
    // nothing more. It is set even when the version is already known and no check is needed.
    _pediuConferir = true;
    const EstadoAtualizacaoProvedor e = _servicos.atualizador.estadoDe(_runtimeId);
    if (e.instalada.isEmpty() && !e.atualizando && !_servicos.atualizador.conferindo())
        assincrono::soltar(_servicos.atualizador.conferir(_runtimeId),
                           u"[provedores] nao conferi a versao do cliente: "_qs);
}

// isVisibleTo(this) ignores hidden ancestors, so the texts are found even when the page around the
// block is not on screen. Label texts come first and push button texts after them; the copy button
// of the manual step is a QToolButton and is not listed.
QStringList BlocoDeVersaoDoProvedor::textos() const {
    QStringList r;
    for (QLabel* l : findChildren<QLabel*>())
        if (l->isVisibleTo(this) && !l->text().isEmpty()) r << l->text();
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isVisibleTo(this)) r << b->text();
    return r;
}

void BlocoDeVersaoDoProvedor::_redesenhar() {
    // takeAt hands the item over, so it is deleted here, while its widget goes through
    // tirarDaTela. One nested level is enough: the only layout put in the column is the version
    // row, which holds just widgets and a stretch.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        componentes::tirarDaTela(item->widget());
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* sub = l->takeAt(0)) {
                componentes::tirarDaTela(sub->widget());
                delete sub;
            }
        }
        delete item;
    }
    const EstadoAtualizacaoProvedor e = _servicos.atualizador.estadoDe(_runtimeId);
    const tema::Cores& cores = tema::atual().cores();
    // Nothing to show yet: the block stays in place, empty, so it still asks for a check.
    if (e.instalada.isEmpty() && !e.atualizando) return;
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    auto* versao = componentes::rotulo(
        atualizacao_provedores::nomeDoClienteOficial(_runtimeId) + u' ' + e.instalada, "legenda");
    versao->setWordWrap(false);
    linha->addWidget(versao);
    // Three cases: an update gives the badge with the new version; a known latest version without
    // an update gives "atualizado"; an empty `ultima` gives neither, since nothing was compared
    // yet.
    if (!e.atualizando) {
        if (e.disponivel) {
            auto* selo = componentes::rotulo(idioma::t(u"Atualização disponível"_qs) + u" · " + e.ultima);
            selo->setWordWrap(false);
            selo->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;")
                    .arg(tema::css(cores.naContainerPrimario), tema::css(cores.containerPrimario)));
            linha->addWidget(selo);
        } else if (!e.ultima.isEmpty()) {
            auto* ok = componentes::rotulo(u"· " + idioma::t(u"atualizado"_qs), "legenda");
            ok->setWordWrap(false);
            linha->addWidget(ok);
        }
    }
    linha->addStretch();
    if (e.atualizando) {
        auto* anel = new QProgressBar;
        anel->setObjectName(QStringLiteral("atualizandoProvedor"));
        anel->setRange(0, 0);
        anel->setTextVisible(false);
        anel->setFixedSize(48, 6);
        linha->addWidget(anel);
    } else if (e.disponivel) {
        auto* botao = componentes::botao(idioma::t(u"Atualizar provedor"_qs));
        botao->setObjectName(QStringLiteral("atualizarProvedor"));
        const QString id = _runtimeId;
        connect(botao, &QPushButton::clicked, this, [this, id] {
            assincrono::soltar(_servicos.atualizador.atualizar(id),
                               u"[provedores] a atualizacao do cliente falhou: "_qs);
        });
        linha->addWidget(botao);
    }
    _coluna->addLayout(linha);
    if (e.atualizando) {
        if (!e.linha.isEmpty()) {
            auto* saida = componentes::rotulo(QString(), "legenda");
            saida->setWordWrap(false);
            // Cut to 420 pixels so that a long output line cannot widen the page; the tooltip
            // keeps it whole.
            saida->setText(saida->fontMetrics().elidedText(e.linha, Qt::ElideRight, 420));
            saida->setToolTip(componentes::dicaLiteral(e.linha));
            _coluna->addWidget(saida);
        }
        // During an update the error and the manual step are left out, even if the state still
        // carries them.
        return;
    }
    if (!e.erro.isEmpty()) {
        const int maxLinhas = _compacto ? 2 : 4;
        auto* erro = componentes::rotulo(idioma::t(e.erro), "legenda");
        erro->setObjectName(QStringLiteral("erroDaAtualizacao"));
        erro->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(cores.erro)));
        // Caps the height at two or four lines: with a line spacing of 16 pixels that is 34 or 66.
        // The rest of the text is in the tooltip.
        erro->setMaximumHeight(erro->fontMetrics().lineSpacing() * maxLinhas + 2);
        erro->setToolTip(componentes::dicaLiteral(idioma::t(e.erro)));
        _coluna->addWidget(erro);
    }
    if (!e.passoManual.isEmpty()) {
        auto* passo = new PassoManual(e.passoManual);
        passo->setObjectName(QStringLiteral("passoManual"));
        _coluna->addWidget(passo);
    }
}
