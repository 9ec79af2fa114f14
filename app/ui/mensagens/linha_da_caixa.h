#pragma once

// The rows of the inbox page's list. The page turns each entry into what its row shows
// (`LinhaExibida`); the model holds them and the delegate paints them. A list of thousands
// of conversations stays one view: rows are painted only while they are in view, no widget
// is made per row, and every text from a customer or a server is painted as plain text.

#include <QAbstractListModel>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

struct LinhaExibida {
    // "mensagens-conversa-<account>-<conversation>" or "mensagens-equipe-<room>".
    QString chave;
    QString contaId, conversaId, salaId;
    QString nome;
    QString iniciais;
    QRgb corDoAvatar = 0xFF808080;
    // The channel's (or the team's) icon and colour, before the origin text.
    QString icone;
    QRgb corDoIcone = 0xFF808080;
    QString origem;
    // The tag chip ("" for none): the first tag, then " +<n>" for more; its tooltip lists all.
    QString etiqueta;
    QString etiquetasDica;
    QRgb corDaEtiqueta = 0xFF808080;
    QString previa;
    enum class Marcador { nenhum, precisa, ia };
    Marcador marcador = Marcador::nenhum;
    qint64 atividade = 0;
    int naoLidas = 0;
    bool destacada = false;
    // A website chat can be selected for bulk actions: its checkbox takes the avatar's place
    // while something is selected or the pointer is over the row.
    bool selecionavel = false;
    bool selecionada = false;
};

class ModeloDaCaixa : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Rows as one value: the whole list is replaced, the view keeps its scroll position when
    // the keys are the same (a reload that changed a preview repaints, it does not jump).
    void definir(QList<LinhaExibida> linhas);
    const QList<LinhaExibida>& linhas() const { return _linhas; }
    const LinhaExibida* linha(int i) const { return i >= 0 && i < _linhas.size() ? &_linhas[i] : nullptr; }
    int rowCount(const QModelIndex& pai = {}) const override {
        return pai.isValid() ? 0 : int(_linhas.size());
    }
    QVariant data(const QModelIndex& indice, int papel) const override;

private:
    QList<LinhaExibida> _linhas;
};

class DelegadoDaCaixa : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A narrow row (a window under 600 px) is taller and its avatar larger.
    void definirEstreita(bool estreita) { _estreita = estreita; }
    bool estreita() const { return _estreita; }
    void definirSelecaoAtiva(bool ativa) { _selecaoAtiva = ativa; }
    // 64 (68 narrow) times the text scale, held to 1.0..2.5.
    int altura() const;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, altura()}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;

private:
    bool _estreita = false;
    bool _selecaoAtiva = false;
};

namespace linha_da_caixa {
// The tag chip of a conversation's tags: "" for none, the tag alone, or the first + " +" + more.
QString textoDaEtiqueta(const QStringList& etiquetas);
// The name's weight: 600 without unread messages, 700 with.
int pesoDoNome(int naoLidas);
// The interface icon drawn for a channel sender's icon name (the app's own set has no brand
// glyphs for most channels).
QString iconeDoCanal(const QString& nome);
} // namespace linha_da_caixa
