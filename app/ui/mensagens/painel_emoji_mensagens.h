#pragma once

// The inbox's emoji panel: tabs ("Recentes", "Favoritos", then the sections of the inbox's
// emoji set), a search over the emoji and their words, a grid of six per row, keyboard moves
// and, when the host wants it, favourite marking. It never closes itself: the pick handler
// decides. The composer inserts with it, and the reaction sheet wraps it.

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class PainelEmojiMensagens : public QWidget {
    Q_OBJECT
public:
    struct Entradas {
        std::function<void(QString)> aoEscolher;
        QString idioma;
        QStringList recentes;
        QStringList favoritos;
        // None: no favourite marking.
        std::function<void(QString)> aoFavoritar;
    };
    explicit PainelEmojiMensagens(Entradas e, QWidget* pai = nullptr);

    // The tab shown (its Portuguese name).
    QString aba() const { return _aba; }
    void escolherAba(const QString& aba);
    // The emoji in the grid now, in order.
    QStringList visiveis() const;
    int destaque() const { return _destaque; }
    bool favorito(const QString& emoji) const { return _favoritos.contains(emoji); }
    QLineEdit* busca() const { return _busca; }
    void _favoritar(const QString& emoji);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _montarAbas();
    void _montarGrade();
    void _mover(int passo);
    void _escolherDestaque();

    Entradas _e;
    QString _aba = QStringLiteral("Expressões");
    int _destaque = -1;
    QSet<QString> _favoritos;
    QStringList _ordemFavoritos;
    QHBoxLayout* _abas = nullptr;
    QLineEdit* _busca = nullptr;
    QWidget* _grade = nullptr;
    QGridLayout* _celulas = nullptr;
    QLabel* _nada = nullptr;
};
