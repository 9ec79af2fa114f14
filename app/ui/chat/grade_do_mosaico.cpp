#include "ui/chat/grade_do_mosaico.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/tema.h"
#include "ui/chat/painel_de_chat.h"

#include <QGridLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace grade_do_mosaico {

QList<Lugar> lugares(int outros) {
    switch (std::clamp(outros, 0, 3)) {
    case 0:
        return {{0, 0, 1, 1}};
    case 1:
        // Side by side, equal widths.
        return {{0, 0, 1, 1}, {0, 1, 1, 1}};
    case 2:
        // The main cell on the left half; the two panels stacked on the right.
        return {{0, 0, 2, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    default:
        // Two rows of two.
        return {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
    }
}

QStringList outrosPaineis(const QStringList& visiveis, const QString& aberta) {
    QStringList outros;
    for (const QString& id : visiveis)
        if (id != aberta && !outros.contains(id)) outros << id;
    return outros.mid(0, 3);
}

} // namespace grade_do_mosaico

GradeDoMosaico::GradeDoMosaico(QWidget* celula, std::function<bool()> permitido, const ConversaAberta& aberta,
                               QWidget* pai, AreaTrabalho& area)
    : QWidget(pai), _celula(celula), _permitido(std::move(permitido)), _aberta(aberta), _area(area) {
    setObjectName(u"divisor-visivel-do-mosaico"_s);
    _celula->setObjectName(u"celula-principal-do-mosaico"_s);
    _grade = new QGridLayout(this);
    _grade->setContentsMargins(0, 0, 0, 0);
    _grade->setSpacing(0);
    _grade->addWidget(_celula, 0, 0);
    connect(&_area, &AreaTrabalho::mudou, this, &GradeDoMosaico::atualizar);
    connect(&_aberta, &ConversaAberta::mudou, this, &GradeDoMosaico::atualizar);
    atualizar();
}

QList<PainelDeChat*> GradeDoMosaico::paineis() const {
    QList<PainelDeChat*> lista;
    for (const QString& id : _ids)
        if (PainelDeChat* p = _paineis.value(id)) lista << p;
    return lista;
}

void GradeDoMosaico::atualizar() {
    const QString aberta = _aberta.idAberto().value_or(QString());
    const QStringList ids = _permitido && _permitido()
                                ? grade_do_mosaico::outrosPaineis(_area.mosaicoVisivel(), aberta)
                                : QStringList();
    if (ids == _ids && _grade->count() == 1 + int(ids.size())) return;
    _ids = ids;

    // A panel whose id left the mosaic ends; the others keep their widgets.
    for (auto it = _paineis.begin(); it != _paineis.end();) {
        if (!ids.contains(it.key()) || !it.value()) {
            if (PainelDeChat* p = it.value()) {
                _grade->removeWidget(p);
                p->hide();
                p->deleteLater();
            }
            it = _paineis.erase(it);
        } else {
            ++it;
        }
    }
    while (_grade->count() > 0)
        delete _grade->takeAt(0);
    for (int i = 0; i < 2; ++i) {
        _grade->setRowStretch(i, 0);
        _grade->setColumnStretch(i, 0);
    }

    const QList<grade_do_mosaico::Lugar> lugares = grade_do_mosaico::lugares(int(ids.size()));
    // A visible 2 px gap around and between the cells, none for the main cell alone.
    const int vao = ids.isEmpty() ? 0 : 2;
    _grade->setContentsMargins(vao, vao, vao, vao);
    _grade->setSpacing(vao);
    const auto por = [this](QWidget* w, const grade_do_mosaico::Lugar& l) {
        _grade->addWidget(w, l.linha, l.coluna, l.linhas, l.colunas);
        _grade->setRowStretch(l.linha, 1);
        _grade->setColumnStretch(l.coluna, 1);
    };
    por(_celula, lugares.at(0));
    for (int i = 0; i < ids.size(); ++i) {
        QPointer<PainelDeChat>& painel = _paineis[ids[i]];
        if (!painel) {
            painel = new PainelDeChat(ids[i]);
            // The ceiling already keeps panels to a space that fits them; their contents never
            // hold the window wider or taller.
            painel->setMinimumSize(1, 1);
        }
        por(painel, lugares.at(i + 1));
        painel->show();
    }
    update();
}

void GradeDoMosaico::paintEvent(QPaintEvent*) {
    if (_ids.isEmpty()) return;
    // The gaps show the outline colour at 48 %.
    QColor cor = tema::atual().cores().contorno;
    cor.setAlphaF(0.48);
    // Only the gaps: the cells paint themselves.
    QRegion vaos(rect());
    for (int i = 0; i < _grade->count(); ++i)
        if (QWidget* w = _grade->itemAt(i)->widget()) vaos -= w->geometry();
    QPainter p(this);
    p.setClipRegion(vaos);
    p.fillRect(rect(), cor);
}
