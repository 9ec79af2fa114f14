#pragma once

// The catalogue tab's display pieces: a model's card with its badges and action area, the
// recommended highlight, a family's header, the loading skeleton and the filter pills, with
// the small rules they use (how long ago, the short date, a tag's chip, the card's height).
// They draw what they are given and call back through the actions they are given; every
// outside text in them (model names, descriptions, licences, errors) is plain text.

#include "ia_local/baixador.h"
#include "ia_local/cabimento.h"
#include "ia_local/catalogo.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class LogosDaIaLocal;
class QWidget;

namespace catalogo_cartoes {

// "hoje", "ontem", "há {n} dias", "há 1 mês", "há {n} meses", "há 1 ano", "há {n} anos".
QString haQuanto(const QDate& data, const QDateTime& agora);
// 05/03/2025 (pt, es), 03/05/2025 (en), 2025/03/05 (ja).
QString dataCurta(const QDate& data, const QString& idioma);
// 226 at text scale 1, growing with the scale up to 226 × 2.2.
double alturaDoCartao(double escalaDoTexto);

struct Etiqueta {
    QString rotulo;
    QString icone;
    QRgb cor;
};
// The chip of a catalogue tag ("codigo", "raciocinio", "leve", "visao"), or none.
std::optional<Etiqueta> etiquetaDoModelo(const QString& tag);
// The line under a card's progress bar: "Na fila", "Conferindo…", "Pausado", "Parou com erro",
// else "42%" and, while the speed is known, " · 3.4 MB/s".
QString statusNoCartao(const Download& d);

// What a card's action area acts on.
struct AcaoDoCartao {
    ModeloParaBaixar modelo;
    bool noPc = false;
    DownloadPtr download;
    bool naoCabe = false;
    std::function<void()> baixar, pausar, retomar;
    bool grande = false;
};

QWidget* seloDoCatalogo(const std::optional<Veredito>& v, const QString& chave = {});
QWidget* numerosDoHf(const ModeloParaBaixar& m, const QDateTime& agora);
QWidget* acaoDoModelo(const AcaoDoCartao& a);
// `largura`: the card's width in the grid.
QWidget* cartaoDoModelo(LogosDaIaLocal& logos, const ModeloParaBaixar& m, const std::optional<Veredito>& v, const QString& logo,
                        std::optional<quint32> cor, QWidget* acao, bool novo, bool noPc,
                        const QDateTime& agora, int largura);
QWidget* destaqueRecomendado(LogosDaIaLocal& logos, const ModeloParaBaixar& m, const std::optional<Veredito>& v, const QString& logo,
                             std::optional<quint32> cor, QWidget* acao, const QDateTime& agora, int largura);
QWidget* cabecalhoDaFamilia(LogosDaIaLocal& logos, const QString& familia, const QString& org, const QString& logo,
                            std::optional<quint32> cor, int quantos);
QWidget* esqueletoDoCatalogo(int colunas, int larguraDoCartao);
// A 32-high rounded pill; without an action it takes no input.
QWidget* pilulaDeFiltro(const QString& rotulo, bool selecionada, std::function<void()> aoTocar,
                        const QString& icone = {}, bool comMenu = false);
// A pill that opens a menu of (value, label) options; the current one is checked.
QWidget* pilulaComMenu(const QString& rotulo, const QList<std::pair<QString, QString>>& opcoes,
                       const QString& atual, std::function<void(QString)> aoEscolher, bool ativa,
                       const QString& icone);
// The grid's columns at a width: 3 from 940, 2 from 600, else 1.
int colunasDoCatalogo(int largura);

} // namespace catalogo_cartoes
