#include "ui/equipe/cabecalho_da_equipe.h"

#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/gestao_equipe.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/logo_da_equipe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const tema::Cores& cores() {
    return tema::atual().cores();
}

// The logo as a button.
class LogoTocavel : public LogoDaEquipe {
public:
    LogoTocavel(Dados d, std::function<void()> aoTocar)
        : LogoDaEquipe(std::move(d)), _aoTocar(std::move(aoTocar)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && _aoTocar) _aoTocar();
    }

private:
    std::function<void()> _aoTocar;
};

} // namespace

CabecalhoDaEquipe::CabecalhoDaEquipe(ResumoEquipe equipe, CaixaDaEquipe& caixa, QWidget* seletor,
                                     std::function<void()> aoTocarLogo, QWidget* pai)
    : QWidget(pai), _equipe(std::move(equipe)), _caixa(caixa), _aoTocarLogo(std::move(aoTocarLogo)),
      _seletor(seletor) {
    setObjectName(u"equipe-cabecalho"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    h->setSpacing(12);
    _coluna = new QVBoxLayout;
    _coluna->setSpacing(1);
    _coluna->addWidget(_seletor, 0, Qt::AlignLeft);
    h->addLayout(_coluna, 1);
    connect(&_caixa, &CaixaDaEquipe::mudou, this, &CabecalhoDaEquipe::redesenhar);
    redesenhar();
}

void CabecalhoDaEquipe::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool largo = window()->width() >= 600;
    if (largo != _largo) redesenhar();
}

void CabecalhoDaEquipe::redesenhar() {
    _largo = window()->width() >= 600;
    auto* h = static_cast<QHBoxLayout*>(layout());
    if (_logo) componentes::tirarDaTela(_logo);
    auto* logo = new LogoTocavel({_equipe.id, _equipe.nome, _equipe.foto, _equipe.cor, {}, _largo ? 44 : 38},
                                 _aoTocarLogo);
    logo->setObjectName(u"equipe-logo"_s);
    logo->setToolTip(_equipe.souAdmin() ? idioma::t(u"Logo e ajustes da equipe"_s)
                                        : _equipe.nome.toHtmlEscaped());
    h->insertWidget(0, logo, 0, Qt::AlignVCenter);
    _logo = logo;

    if (_descricao) componentes::tirarDaTela(_descricao);
    _descricao = nullptr;
    if (_largo && !_equipe.descricao.trimmed().isEmpty()) {
        _descricao = componentes::textoSimples(_equipe.descricao, 12.5, cores().naSuperficieVariante);
        _descricao->setObjectName(u"equipe-descricao"_s);
        _descricao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _descricao->setToolTip(_equipe.descricao.toHtmlEscaped());
        _coluna->insertWidget(1, _descricao);
    }

    QList<gestao_equipe::SalaParaPresenca> salas;
    for (const ConversaDaCaixa& s : _caixa.salas())
        salas << gestao_equipe::SalaParaPresenca{s.equipeId(), s.sala.value("pessoas", Json::array()),
                                                 s.sala.value("contato", Json())};
    _online = gestao_equipe::onlineDaEquipe(_equipe.id, _equipe.online, _equipe.membros,
                                            EquipeApi::contexto().capturar().idDaConta, salas);

    if (_resumo) componentes::tirarDaTela(_resumo);
    _resumo = new QWidget;
    _resumo->setObjectName(u"equipe-resumo"_s);
    auto* r = new QHBoxLayout(_resumo);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(5);
    r->addWidget(componentes::iconeFixo(u"pessoas"_s, cores().naSuperficieVariante, 14));
    QLabel* membros =
        componentes::textoSimples(QString::number(_equipe.membros) + u' ' +
                                      idioma::t(_equipe.membros == 1 ? u"membro"_s : u"membros"_s),
                                  12.5, cores().naSuperficieVariante);
    membros->setObjectName(u"equipe-resumo-membros"_s);
    r->addWidget(membros);
    if (_online > 0) {
        r->addSpacing(6);
        auto* ponto = new QLabel;
        ponto->setFixedSize(7, 7);
        ponto->setStyleSheet(u"background: #16A34A; border-radius: 3px;"_s);
        r->addWidget(ponto);
        QLabel* online = componentes::textoSimples(QString::number(_online) + u' ' + idioma::t(u"online"_s),
                                                   12.5, cores().naSuperficieVariante);
        online->setObjectName(u"equipe-resumo-online"_s);
        r->addWidget(online);
    }
    if (_equipe.souAdmin()) {
        r->addSpacing(6);
        QLabel* papel = etiquetaDoPapel(_equipe.papel);
        papel->setObjectName(u"equipe-resumo-papel"_s);
        r->addWidget(papel);
    }
    r->addStretch();
    _coluna->addWidget(_resumo);
}
