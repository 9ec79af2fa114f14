#pragma once

// A markdown table of an answer: a bordered grid whose columns share the width in
// proportion to their longest cell, a bold shaded header row, cells drawn as inline
// markdown with the answer's own links and code spans, and a "Visualizar" button that
// opens the table as a tab-separated file in the conversation's file viewer.

#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/mensagem/markdown.h"

#include <QWidget>
#include <QList>
#include <QString>

class QPushButton;

namespace tabela_da_conversa {
// The flexible width of each column: its longest trimmed cell / 18, within 1.0 and 3.5.
QList<double> pesosDasColunas(const QList<markdown::LinhaDaTabela>& linhas);
// The widths a grid `largura` wide gives columns of these stretches when each would take at
// least `menorColuna` (its cells' wanted width); empty when the grid would share otherwise.
QList<int> largurasDasColunas(const QList<int>& estiramentos, int largura, int menorColuna);
// One line per row, cells joined by tabs; tabs and line breaks inside a cell become a space.
QString textoTabuladoDaTabela(const QList<markdown::LinhaDaTabela>& linhas);
// The file the viewer shows for the table.
ArquivoVisualizavel arquivoDaTabelaParaTeste(const QList<markdown::LinhaDaTabela>& linhas);
// Opens the table in the conversation's viewer and shows the file panel.
void _visualizarTabela(const QList<markdown::LinhaDaTabela>& linhas, const QString& conversaId,
                       VisualizadoresDeArquivo& visualizadores = servicos_ui::visualizadoresDeArquivo(),
                       AreaTrabalho& area = servicos_ui::areaTrabalho());
} // namespace tabela_da_conversa

class TabelaDaConversa : public QWidget {
    Q_OBJECT
public:
    // `formulas`: those of the whole text, which the cells name by index.
    TabelaDaConversa(const QList<markdown::LinhaDaTabela>& linhas, const markdown::EstiloDoMarkdown& estilo,
                     const QString& conversaId,
                     const QList<markdown::TextoSemMatematica::Formula>& formulas = {},
                     QWidget* pai = nullptr);
    int linhas() const { return _nLinhas; }
    int colunas() const { return _colunas; }
    QString textoDaCelula(int linha, int coluna) const;
    QPushButton* botaoVisualizar() const { return _visualizar; }

protected:
    // Draws nothing of its own: out of the application style sheet's reach (its button takes
    // the sheet as usual).
    bool event(QEvent* evento) override;

Q_SIGNALS:
    void linkAtivado(const QString& ancora);

private:
    QList<markdown::LinhaDaTabela> _linhas;
    int _nLinhas = 0;
    int _colunas = 0;
    QPushButton* _visualizar = nullptr;
};
