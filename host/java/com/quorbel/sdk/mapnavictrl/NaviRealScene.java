package com.quorbel.sdk.mapnavictrl;

/** A junction real-scene picture: background, arrow and arrow points as (x, y) pairs. */
public class NaviRealScene {
    public int m_BgImgSize;
    public byte[] m_pBackgroundImg;
    public int m_ArrowImgSize;
    public byte[] m_pArrowImg;
    public int m_PointCount;
    public short[] m_pPoints;

    public NaviRealScene() {}
}
