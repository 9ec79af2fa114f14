#pragma once

// The small square logo of a model on the local AI screens: the maker's picture when the
// catalogue names one and it loads, else a tile in the model's own colour with its initials.
// A load that ends after the control was hidden, or after it was given another path, changes
// nothing on screen.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class LogosDaIaLocal;

class LogoDoModelo : public QWidget {
    Q_OBJECT
public:
    // `logos` is the loader to ask; it outlives the control.
    LogoDoModelo(LogosDaIaLocal& logos, QString nome, QString logo, std::optional<quint32> cor, int tamanho,
                 QWidget* pai = nullptr);

    void definirLogo(const QString& logo);
    const QString& nome() const { return _nome; }
    const QString& logo() const { return _logo; }
    // The picture is shown (loaded and decoded).
    bool mostraImagem() const { return _bytes && !_falhou; }
    // The tile's colour: the given one, else the fallback colour of the name.
    QColor corDoFundo() const;

    QSize sizeHint() const override { return {_tamanho, _tamanho}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void _pedir();

    LogosDaIaLocal* _logos;
    QString _nome;
    QString _logo;
    std::optional<quint32> _cor;
    int _tamanho;
    std::optional<QByteArray> _bytes;
    QImage _imagem;
    bool _falhou = false;
    quint64 _pedido = 0;
};

namespace logos {

// The logo of a model by its name alone: its family's built-in logo and colour, `tamanho` square.
LogoDoModelo* logoPeloNome(LogosDaIaLocal& carregador, const QString& nomeDoModelo, QWidget* pai = nullptr, int tamanho = 18);

} // namespace logos
